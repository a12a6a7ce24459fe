#!/usr/bin/env bash
# The quick start's first command, read out of the README and run as printed from the
# checkout: it prints the manual's first lines and nothing else on standard output, with
# status 0, and builds only what running needs (the build's lines go to standard error).
set -uo pipefail
source_dir=$1
binary_dir=$2
exe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command=$(awk '/^## Quick start/{q=1} q && /^    scripts\/run /{sub(/^    /,""); sub(/ +#.*/,""); print; exit}' \
  "$source_dir/README.md")
[ "$command" = "scripts/run -help | head" ] || { echo "quick start reads: '$command'"; exit 1; }

# The build tree of this suite stands for the fresh clone's, built with its own settings.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$binary_dir/CMakeCache.txt"; }
export GRYVANE_BUILD_DIR=$binary_dir
export GRYVANE_SANITIZE=$(cache_value GRYVANE_SANITIZE)
export CMAKE_BUILD_TYPE=$(cache_value CMAKE_BUILD_TYPE)
export HOME=$work/home
mkdir -p "$HOME"
unset GRYVANEMAPS GRYVANETMP

(cd "$source_dir" && bash -c "$command") >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 0 ] || { echo "status $status"; cat "$work/err"; exit 1; }
GRYVANETMP=$work "$exe" -help 2>/dev/null | head >"$work/manual"
if ! cmp -s "$work/out" "$work/manual"; then
  echo "standard output is not the manual's first lines:"; diff "$work/manual" "$work/out"; exit 1
fi
[ -s "$work/manual" ] || { echo "the manual is empty"; exit 1; }
grep -q "Built target gryvane$" "$work/err" || { echo "no build of the program:"; cat "$work/err"; exit 1; }
if grep -E "Built target (test_|gryvane_testsupport|gryvane_grid_writer)" "$work/err"; then
  echo "scripts/run built test binaries"; exit 1
fi
exit 0
