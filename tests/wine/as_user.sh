#!/bin/sh
# Runs a test program of the Windows build under Wine as a user who is not
# root, for the checks that root would pass on its own: root may write a
# file without write permission, which is what Wine makes of the read-only
# attribute.  Run as root, it runs the program as `nobody` in a scratch
# folder with a Wine prefix of its own; run as anybody else, the suite ran
# it so already and this skips (status 77).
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
trap 'runuser -u nobody -- env WINEPREFIX="$scratch/wine" wineserver -k >/dev/null 2>&1; rm -rf "$scratch"' EXIT
cp "$program" "$scratch/" || exit 1
chmod -R a+rwX "$scratch"
chmod a+rx "$scratch"
as_nobody() {
  runuser -u nobody -- env HOME="$scratch" WINEPREFIX="$scratch/wine" WINEDEBUG=-all "$@"
}
as_nobody sh "$(dirname "$0")/server.sh" start || exit 1
as_nobody wine "$scratch/$(basename "$program")" "$@" </dev/null
status=$?
as_nobody sh "$(dirname "$0")/server.sh" stop
exit $status
