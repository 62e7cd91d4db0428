#!/bin/sh
# Runs a test program of the Windows build under Wine as a user who is not
# root, for the checks that root would pass on its own: root may write a
# file without write permission, which is what Wine makes of the read-only
# attribute.  Run as root, it runs the program as `nobody` in a scratch
# folder with a Wine prefix of its own, from copies of the program and of
# server.sh there, so that a checkout only its owner may read (mode 0700
# above it) is no obstacle.  Wine's server keeps its socket in the temporary
# folder ($TMPDIR), so nobody gets one of its own there too: a TMPDIR that
# only root may write is no obstacle either.  Run as anybody else, the suite
# ran it so already and this skips (status 77); so it does, saying why, when
# nobody cannot reach the scratch folder, write a temporary folder there or
# run Wine.
#
#   as_user.sh PROGRAM.exe [ARGUMENTS...]
set -u
program=$1
shift
if [ "$(id -u)" != 0 ]; then
  echo "skipped: the suite runs as $(id -un), not root; it ran these checks itself"
  exit 77
fi
if ! command -v runuser >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "skipped: no runuser, or no user nobody, to run the checks without root"
  exit 77
fi
scratch=$(mktemp -d /tmp/quarveld-wine-user-XXXXXX) || exit 1
trap 'runuser -u nobody -- env TMPDIR="$scratch/tmp" WINEPREFIX="$scratch/wine" wineserver -k >/dev/null 2>&1; rm -rf "$scratch"' EXIT
cp "$program" "$(dirname "$0")/server.sh" "$scratch/" || exit 1
mkdir "$scratch/tmp" || exit 1
chmod -R a+rwX "$scratch"
chmod a+rx "$scratch"
as_nobody() {
  runuser -u nobody -- env HOME="$scratch" TMPDIR="$scratch/tmp" WINEPREFIX="$scratch/wine" \
    WINEDEBUG=-all "$@"
}
if ! as_nobody test -r "$scratch/server.sh"; then
  echo "skipped: the user nobody cannot reach $scratch (a folder of mode 0700 above it?)"
  exit 77
fi
if ! as_nobody sh -c 'd=$(mktemp -d) && rmdir "$d"'; then
  echo "skipped: the user nobody cannot write a temporary folder in $scratch/tmp"
  exit 77
fi
if ! as_nobody sh -c 'command -v wine >/dev/null'; then
  echo "skipped: the user nobody cannot run wine"
  exit 77
fi
as_nobody sh "$scratch/server.sh" start || exit 1
as_nobody wine "$scratch/$(basename "$program")" "$@" </dev/null
status=$?
as_nobody sh "$scratch/server.sh" stop
exit $status
