#!/usr/bin/env bash
# The floor check on a small tree of its own: a clean tree passes, sources and objects; each
# way of reaching a higher floor or a sibling fails, naming the file: the plain include, the
# paths that climb back up, the include from the search path, an include through a macro, a
# .inc or .hpp file, a relay header at the src/ root, a folder the table does not name, and
# a local extern declaration whose call reaches up, seen in the objects.
set -euo pipefail
source_dir=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools" "$tree/src/app" "$tree/src/hdf" "$tree/src/proj" "$tree/src/modis" "$tree/build"
cp "$source_dir/tools/check_floors" "$tree/tools/"
cat > "$tree/src/README.md" <<'TABLE'
| floor | folders | what they serve |
|---|---|---|
| 0 | `app` | shared records |
| 1 | `hdf`, `proj` | files; projections |
| 5 | `modis` | granules |
TABLE
printf '#pragma once\nint app_value();\n' > "$tree/src/app/app.h"
printf '#include "app/app.h"\nint app_value() { return 1; }\n' > "$tree/src/app/app.cpp"
echo '#pragma once' > "$tree/src/hdf/hdf.h"
echo '#pragma once' > "$tree/src/proj/proj.h"
echo '#pragma once' > "$tree/src/modis/modis.h"
printf '#include "app/app.h"\n#include "hdf/hdf.h"\n#include "../app/app.h"\n#include <cstddef>\n' > "$tree/src/modis/granule.cpp"
printf 'int hdf_value();\nint modis_value() { return hdf_value(); }\n' >> "$tree/src/modis/granule.cpp"
clean_read='#include "app/app.h"\n#include <cstddef>\n#include FT_LIBRARY_HEADER\nint hdf_value() { return app_value(); }\n'
printf "$clean_read" > "$tree/src/hdf/read.cpp"
echo 'int main() { return 0; }' > "$tree/src/main.cpp"

# Objects as the build makes them: relative paths from the build directory, with the
# compiler's dependency files beside them.
objdir=CMakeFiles/core.dir/src
compile() {  # extra compiler options
    (cd "$tree/build" && rm -rf CMakeFiles &&
     for f in app/app.cpp hdf/read.cpp modis/granule.cpp; do
         mkdir -p "$objdir/$(dirname "$f")"
         g++ -I../src -DFT_LIBRARY_HEADER='<cstdio>' "$@" -MD -MT "$objdir/$f.o" -MF "$objdir/$f.o.d" \
             -o "$objdir/$f.o" -c "../src/$f"
     done)
}
check() { "$tree/tools/check_floors" "$@"; }
check_objects() { check --objects "$tree/build/$objdir"; }

compile
check || { echo "a clean tree failed"; exit 1; }
check_objects || { echo "the objects of a clean tree failed"; exit 1; }
check --figures "$tree/build/$objdir" >/dev/null || { echo "the figures of a clean tree failed"; exit 1; }

expect_failure() {  # message expected on standard error, then how to run the check
    local message=$1
    shift
    if err=$("$@" 2>&1); then
        echo "passed although: $message"; exit 1
    fi
    grep -qF "$message" <<<"$err" || { echo "missing: $message"; echo "$err"; exit 1; }
}
higher='reaches a higher floor (modis, floor 5, above hdf, floor 1)'
# Each include of modis from hdf, in every spelling that the compiler resolves to it.
for include in '"modis/modis.h"' '"../modis/modis.h"' '"hdf/../modis/modis.h"' '"./modis/modis.h"' \
               '<modis/modis.h>'; do
    printf "$clean_read#include %s\n" "$include" > "$tree/src/hdf/read.cpp"
    expect_failure "src/hdf/read.cpp: #include $include $higher" check
done
# Through a macro of src/, one that cannot be followed, and one given on the command line,
# which only the build's dependency files show.
printf '#pragma once\n#define MODIS_HEADER "modis/modis.h"\n' > "$tree/src/app/names.h"
printf "$clean_read#include \"app/names.h\"\n#include MODIS_HEADER\n" > "$tree/src/hdf/read.cpp"
expect_failure "src/hdf/read.cpp: #include MODIS_HEADER $higher" check
printf '#pragma once\n#define HEADER(name) #name\n' > "$tree/src/app/names.h"
printf "$clean_read#include \"app/names.h\"\n#include HEADER(modis/modis.h)\n" > "$tree/src/hdf/read.cpp"
expect_failure 'src/hdf/read.cpp: #include HEADER(modis/modis.h): an include through a macro that the check cannot follow' check
rm "$tree/src/app/names.h"
printf "$clean_read#include GIVEN_HEADER\n" > "$tree/src/hdf/read.cpp"
check
compile -DGIVEN_HEADER='"modis/modis.h"'
expect_failure 'src/hdf/read.cpp: compiles src/modis/modis.h of a higher floor (modis, floor 5, above hdf, floor 1) (the build'"'"'s dependency file)' check_objects
printf "$clean_read" > "$tree/src/hdf/read.cpp"
compile
check_objects
# Files of every type are read; a file at the src/ root is refused, and so is an include of it.
for file in table.inc table.hpp; do
    printf '#include "modis/modis.h"\n' > "$tree/src/hdf/$file"
    expect_failure "src/hdf/$file: #include \"modis/modis.h\" $higher" check
    rm "$tree/src/hdf/$file"
done
printf '#pragma once\n#include "modis/modis.h"\n' > "$tree/src/relay.h"
printf "$clean_read#include \"relay.h\"\n" > "$tree/src/hdf/read.cpp"
expect_failure 'src/relay.h: a file at the src/ root (only main.cpp stands above the floors)' check
expect_failure 'src/hdf/read.cpp: #include "relay.h" reaches src/relay.h, a file at the src/ root' check
rm "$tree/src/relay.h"
# A sibling, and a folder the table does not name.
printf "$clean_read" > "$tree/src/hdf/read.cpp"
printf '#include "proj/proj.h"\n' > "$tree/src/hdf/grid.cpp"
expect_failure 'src/hdf/grid.cpp: #include "proj/proj.h" reaches a sibling' check
rm "$tree/src/hdf/grid.cpp"
mkdir "$tree/src/extra"
expect_failure 'src/extra/: a folder that the floor table of src/README.md does not name' check
rmdir "$tree/src/extra"
check
# A local extern declaration: no include shows it, the objects do, both as an upward call
# and as a circle across folders (modis calls hdf, which calls modis back).
printf 'extern int modis_value();\nint hdf_value() { return modis_value(); }\n' > "$tree/src/hdf/read.cpp"
check
compile
expect_failure 'src/hdf/read.cpp: calls or reads src/modis/granule.cpp of a higher floor' check_objects
expect_failure '2 files call each other across folders (hdf 1, modis 1): src/hdf/read.cpp src/modis/granule.cpp' check_objects
expect_failure 'faults against the floors' check --figures "$tree/build/$objdir"
echo "floor check: all cases behave"
