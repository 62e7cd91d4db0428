#!/bin/sh
# Wine's server for a test run of the Windows build: `start` starts it and
# warms it up (the first program under a new WINEPREFIX makes the prefix),
# `stop` ends it and every Wine process it keeps.  Their output is detached,
# so that no background process of Wine holds CTest's pipes open.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the build's own Wine prefix}"
case ${1:-} in
  start)
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
