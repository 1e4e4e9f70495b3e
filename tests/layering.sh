#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it; the build's
# include paths enforce this for compiled sources, and this check covers every header too
# (one that no source of its own layer includes) and relative paths that step outside.
#   layering.sh SOURCE_ROOT
set -euo pipefail
cd "$1"
declare -A allowed=(
    [platform]="platform"
    [simulation]="platform simulation"
    [picture]="platform simulation picture"
    [picture_files]="platform simulation picture picture_files"
    [picture_qt]="platform simulation picture picture_files picture_qt"
    [tools]="platform simulation picture picture_files tools"
    [saver]="platform simulation picture saver"
    [ui]="platform simulation picture picture_files picture_qt saver ui"
    [web]="platform simulation picture web"
)
layers="${!allowed[*]}"
status=0
for layer in $layers; do
    while IFS= read -r line; do
        file=${line%%:*}
        included=$(sed -E 's/.*#include[[:space:]]*"([^"]*)".*/\1/' <<<"${line#*:}")
        if [[ $included == *..* ]]; then
            echo "layering: $file includes \"$included\", a path outside its folder" >&2
            status=1
            continue
        fi
        top=${included%%/*}
        [[ $included == */* && " $layers " == *" $top "* ]] || continue
        if [[ " ${allowed[$layer]} " != *" $top "* ]]; then
            echo "layering: $file ($layer) includes \"$included\" from $top, which $layer may not use" >&2
            status=1
        fi
    done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$layer" --include='*.h' --include='*.cpp' || true)
done
if ((status == 0)); then
    echo "layering: every include points down"
fi
exit $status
