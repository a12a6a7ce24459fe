#!/bin/sh
# Update helper started by Gryvane with: the product that asks, the directory the
# running program is installed in, and that program's process number.
product="$1"
installdir="$2"
parent="$3"
if [ -n "$GRYVANE_UPDATER_TRACE" ] && [ -d "$GRYVANE_UPDATER_TRACE" ]; then
    # One file per run, renamed into place once complete.
    part="$GRYVANE_UPDATER_TRACE/.$$"
    printf '%s\n%s\n%s\n%s\n' "$0" "$product" "$installdir" "$parent" > "$part" &&
        mv "$part" "$GRYVANE_UPDATER_TRACE/$$.trace"
else
    printf 'Update of %s (installed in %s, process %s): no update is available here.\n' \
        "$product" "$installdir" "$parent"
fi
rm -f "$0"
