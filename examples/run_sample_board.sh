#!/usr/bin/env bash
# Builds quarveld and runs it on a scratch copy of the sample board, so the
# repository stays as it is.  Shows the upload listing it wrote afterwards.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

cmake --preset release -S "$repo" >/dev/null
cmake --build --preset release --target quarveld >/dev/null

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarveld-sample.XXXXXX")"
cp -r "$repo/examples/board/." "$scratch/"
cd "$scratch"

status=0
"$repo/build/release/quarveld" || status=$?
echo
echo "quarveld ended with exit status $status, in the scratch board $scratch"
echo "----- UPLOADS/NEWUPLDS as it stands now (PC characters shown in UTF-8) -----"
if command -v iconv >/dev/null; then
  tr -d '\r' < UPLOADS/NEWUPLDS | iconv -f CP437 -t UTF-8
else
  tr -d '\r' < UPLOADS/NEWUPLDS
fi
exit "$status"
