#!/bin/sh
# The README's pictures in OUTDIR (docs/ for the README), made from the real programs.
# usage: tools/screenshots/make-screenshots.sh [BUILDDIR [OUTDIR]]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/screenshots.py" "${1:-build}" "${2:-docs}"
