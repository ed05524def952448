#!/usr/bin/env bash
# Dependencies point one way: model/ includes nothing from app/, mixer/ or
# automata/; audio/ includes nothing from those, nor the document or the
# gesture of model/. Prints every include that points up and fails on any.
set -euo pipefail
cd "$(dirname "$0")/.."

up=$( { grep -rnE '#include +"(app|mixer|automata)/' model || true
        grep -rnE '#include +"(app|mixer|automata)/|#include +"model/(AudioMediator|Gesture)\.h"' audio || true
        grep -rnE '#include +"app/' mixer automata 2>/dev/null || true; } )

if [ -n "$up" ]; then
    echo "Includes that point up:"
    echo "$up"
    exit 1
fi
echo "Includes point one way."
