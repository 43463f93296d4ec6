#!/bin/sh
# Starts zanto with COM1 on the VMS-like host over a fresh copy of the demo tree.
# usage: tools/run-demo.sh BUILDDIR
set -eu
build=${1:-build}
if [ ! -x "$build/zanto" ]; then
  echo "run-demo: $build/zanto is not built yet (make builds it)"
  exit 1
fi
if [ ! -x "$build/zanto-vmshost" ]; then
  echo "run-demo: $build/zanto-vmshost is not built yet (make builds it)"
  exit 1
fi
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
volume=$(mktemp -d "${TMPDIR:-/tmp}/zanto-demo.XXXXXX")
trap 'rm -rf "$volume"' EXIT INT TERM HUP
cp -R "$here/data/demo-host/." "$volume/"
# The exec: line is a command text of its own: quote its words for the shell that runs it.
quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
# The session lives in its own directory: the state file ZANTO.TIL (two screens kept) carries
# the working state to the next `make run`, and received files land there too; a file fetched
# again keeps the one it replaces as NAME.BAK (U/*.BAK).
session=${ZANTO_DEMO_DIR:-$build/demo}
mkdir -p "$session"
cd "$session"
"$build/zanto" --com1=exec:"$(quote "$build/zanto-vmshost") --root $(quote "$volume")" t2/ZANTO.TIL 'U/*.BAK'
