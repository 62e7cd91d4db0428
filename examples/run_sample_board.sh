#!/usr/bin/env bash
# Builds quarveld and runs it on a scratch copy of the sample board, so the
# repository stays as it is.  Shows the upload listing it wrote afterwards,
# and keeps the scratch copy, saying where, for trying --check or another
# run there.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

echo "Building quarveld in $repo/build/release (the first build takes a minute or so) ..."
# CMake's own report of the configuring is long: it is shown only when the
# configuring fails.  The build shows its progress as it goes.
configured="$(mktemp "${TMPDIR:-/tmp}/quarveld-configure.XXXXXX")"
if ! cmake --preset release -S "$repo" >"$configured" 2>&1; then
  cat "$configured" >&2
  rm -f "$configured"
  echo "Configuring the build failed (CMake's report is above); nothing was run." >&2
  exit 1
fi
rm -f "$configured"
if ! cmake --build --preset release --target quarveld; then
  echo "The build failed (its errors are above); nothing was run." >&2
  exit 1
fi
echo "Built. Running it on a scratch copy of examples/board:"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarveld-sample.XXXXXX")"
cp -r "$repo/examples/board/." "$scratch/"
cd "$scratch"

status=0
"$repo/build/release/quarveld" || status=$?
echo
echo "quarveld ended with exit status $status."
echo "----- UPLOADS/NEWUPLDS as it stands now (PC characters shown in UTF-8) -----"
if command -v iconv >/dev/null; then
  tr -d '\r' < UPLOADS/NEWUPLDS | iconv -f CP437 -t UTF-8
else
  tr -d '\r' < UPLOADS/NEWUPLDS
fi
echo "-----"
echo "The scratch board is kept in $scratch: cd there to try"
echo "$repo/build/release/quarveld --check, or another run; rm -r $scratch removes it."
exit "$status"
