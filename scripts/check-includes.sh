#!/usr/bin/env bash
# The floors: each code folder includes only itself and the folders listed for it
# below; anything else fails, a folder not listed included. From the top:
#   app/ -> mixer/, automata/ -> model/ (the document) -> audio/ (the engine)
#   -> base/ (the leaf types both use); plugins/ stands apart.
# Tests and benchmarks may include any folder. Prints every include that a folder
# may not make, then checks that the folders' include graph has no cycle.
# Checks this tree, or the tree given as the one argument.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A allowed=(
    [base]=""
    [audio]="base"
    [model]="audio base"
    [mixer]="model audio base"
    [automata]="model audio base"
    [app]="mixer automata model audio base"
    [plugins]=""
)
# Folders that hold no code of the program.
notCode=" tests bench data resources cmake scripts "

bad=""
edges=""
for dir in */; do
    folder=${dir%/}
    case "$folder" in build*) continue ;; esac
    [[ "$notCode" == *" $folder "* ]] && continue
    if [ -z "$(find "$folder" -name '*.h' -o -name '*.cpp' | head -n 1)" ]; then
        continue
    fi
    if [[ -z "${allowed[$folder]+set}" ]]; then
        bad+="$folder/: a code folder with no place among the floors"$'\n'
        continue
    fi
    while IFS=: read -r file line target; do
        [ -n "$file" ] || continue
        if [[ "$target" == *..* ]]; then
            bad+="$file:$line: \"$target\" reaches out through .."$'\n'
            continue
        fi
        top=${target%%/*}
        # A path without a folder, or one below the including file's own folder.
        if [[ "$target" != */* || -z "${allowed[$top]+set}" ]]; then
            continue
        fi
        [ "$top" = "$folder" ] && continue
        edges+="$folder $top"$'\n'
        if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
            bad+="$file:$line: $folder/ may not include \"$target\""$'\n'
        fi
    # Every spelling the compiler takes: quotes or angle brackets, and blanks
    # before, inside and after the "#".
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' \
                 --include='*.h' --include='*.cpp' "$folder" \
                 | sed -E 's/^([^:]+:[0-9]+:)[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1\2/')
done

if [ -n "$bad" ]; then
    echo "Includes a folder may not make:"
    printf '%s' "$bad"
    exit 1
fi
if ! printf '%s' "$edges" | sort -u | tsort >/dev/null 2>&1; then
    echo "The folders include each other in a cycle:"
    printf '%s' "$edges" | sort -u
    exit 1
fi
echo "Includes point one way."
