#!/usr/bin/env bash
# Starts Sondrel on a virtual display, draws a sine gesture and a marimba gesture
# with the mouse, and saves a screenshot of the whole screen (default /tmp/sondrel-main-window.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/sondrel-main-window.png}

scripts/install-deps.sh
for tool in xdotool:xdotool import:imagemagick; do
    command -v "${tool%%:*}" >/dev/null || { apt-get update -qq; DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tool##*:}" >/dev/null; }
done
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSONDREL_TESTS=OFF -DSONDREL_BENCH=OFF >/dev/null
cmake --build build-release --target Sondrel -j"$(nproc)" >/dev/null

home=$(mktemp -d)
cat > "$home/session.sh" <<'SESSION'
#!/bin/sh
"$SONDREL" >/dev/null 2>&1 & pid=$!
sleep 5
# Without a sound card the settings window opens at (60, 60): close it.
xdotool mousemove 340 76 click 1; sleep 0.5
stroke () {
    xdotool mousemove $1 $2 mousedown 1
    for i in $(seq 1 20); do xdotool mousemove $(( $1+($3-$1)*i/20 )) $(( $2+($4-$2)*i/20 )); sleep 0.02; done
    for i in $(seq 1 20); do xdotool mousemove $(( $3+($5-$3)*i/20 )) $(( $4+($6-$4)*i/20 )); sleep 0.02; done
    xdotool mouseup 1
}
xdotool mousemove 89 134 click 1; sleep 1; xdotool mousemove 105 231 click 1; sleep 0.5    # Synthesis > Basic > Sine.txt
xdotool mousemove 265 82 click 1; sleep 0.5; stroke 420 420 560 300 760 360                # pen, then a stroke
xdotool mousemove 27 134 click 1; sleep 1; xdotool mousemove 119 208 click 1; sleep 0.5   # Sounds > Percussion > Marimba.flac
stroke 860 520 1000 470 1180 500
xdotool mousemove 112 82 click 1; sleep 0.5; xdotool mousemove 610 365; sleep 2            # select tool, hover the sine
import -window root "$OUT"
kill -INT $pid; wait $pid
SESSION
chmod +x "$home/session.sh"
HOME="$home" SONDREL="$PWD/build-release/Sondrel" OUT="$out" \
    xvfb-run -a -s "-screen 0 1400x900x24" "$home/session.sh"
rm -rf "$home"
echo "$out"
