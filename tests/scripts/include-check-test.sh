#!/usr/bin/env bash
# The include check finds a forbidden include however it is spelled, and only those.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
output=$("$here/../../scripts/check-includes.sh" "$here/include-spellings")
status=$?
expected='Includes a folder may not make:
audio/Forbidden.cpp:2: audio/ may not include "model/Gesture.h"
audio/Forbidden.cpp:3: audio/ may not include "model/Gesture.h"
audio/Forbidden.cpp:4: audio/ may not include "model/GestureEntry.h"'
if [ "$status" -ne 1 ] || [ "$(printf '%s\n' "$output" | sort)" != "$(printf '%s\n' "$expected" | sort)" ]; then
    echo "exit status $status, output:"
    printf '%s\n' "$output"
    exit 1
fi
echo "Every spelling found."
