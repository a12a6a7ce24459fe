#!/usr/bin/env bash
# The floor check on a small tree of its own: a clean tree passes; an include of a higher
# floor, of a sibling and a folder the table does not name each fail, naming file and include.
set -euo pipefail
source_dir=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools" "$tree/src/app" "$tree/src/hdf" "$tree/src/proj" "$tree/src/modis"
cp "$source_dir/tools/check_floors" "$tree/tools/"
cat > "$tree/src/README.md" <<'TABLE'
| floor | folders | what they serve |
|---|---|---|
| 0 | `app` | shared records |
| 1 | `hdf`, `proj` | files; projections |
| 5 | `modis` | granules |
TABLE
echo '#pragma once' > "$tree/src/app/app.h"
echo '#pragma once' > "$tree/src/hdf/hdf.h"
echo '#pragma once' > "$tree/src/proj/proj.h"
echo '#pragma once' > "$tree/src/modis/modis.h"
printf '#include "app/app.h"\n#include "hdf/hdf.h"\n' > "$tree/src/modis/granule.cpp"
printf '#include "app/app.h"\n#include <string>\n' > "$tree/src/hdf/read.cpp"
"$tree/tools/check_floors" || { echo "a clean tree failed"; exit 1; }

expect_failure() {  # message expected on standard error
    if err=$("$tree/tools/check_floors" 2>&1); then
        echo "passed although: $1"; exit 1
    fi
    grep -qF "$1" <<<"$err" || { echo "missing: $1"; echo "$err"; exit 1; }
}
printf '#include "modis/modis.h"\n' >> "$tree/src/hdf/read.cpp"
expect_failure 'src/hdf/read.cpp: #include "modis/modis.h" reaches a higher floor'
printf '#include "app/app.h"\n' > "$tree/src/hdf/read.cpp"
printf '#include "proj/proj.h"\n' > "$tree/src/hdf/grid.cpp"
expect_failure 'src/hdf/grid.cpp: #include "proj/proj.h" reaches a sibling'
rm "$tree/src/hdf/grid.cpp"
"$tree/tools/check_floors"
mkdir "$tree/src/extra"
expect_failure 'src/extra/: a folder that the floor table of src/README.md does not name'
echo "floor check: all cases behave"
