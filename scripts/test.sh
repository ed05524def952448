#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test; the tests run under a virtual display. Then the tests of every
# program that drives the player run again built with ThreadSanitizer, and the
# fuzz targets run for a minute each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-includes.sh
jobs=$(nproc)
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DSONDREL_SANITIZE=ON -DSONDREL_BENCH=ON >/dev/null
cmake --build build-tests -j"$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that times out (a forked helper can hang in the sanitizer's allocator
# before it runs its program) runs once more; a failure is never retried.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-tests --output-on-failure -j"$jobs" \
    --exclude-regex '^Launch\.' --repeat after-timeout:2
# The launch tests start the real program and drive it from outside through the
# display and the web browser's own processes; they run after the rest, and one
# that fails runs once more.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-tests --output-on-failure -j"$jobs" \
    --tests-regex '^Launch\.' --repeat until-pass:2

# The audio thread's data under ThreadSanitizer: the tests of every program that
# drives the player (all but the pitch tracker's) run again, built with it, in
# parallel. Any race fails the run, except the third-party ones tests/tsan.supp
# names with its reasons. The launch tests are left out: they start the real
# program and drive its windows from outside, where its player never plays, and
# their waits on its windows are not meant for a program ten times slower. The
# recorder's test on a JACK server runs in the first pass only: under this
# sanitizer it now and then hangs as JACK's client library starts. So do the
# encoder sweeps, which read files made by common encoders and drive no
# player: they would only run ten times slower. Now and
# then a test process hangs under the sanitizer without a report: a test that
# times out (5 minutes there) runs once more; a race is never retried.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DSONDREL_TSAN=ON -DSONDREL_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
        --exclude-regex '^(Launch|AudioRecorderOnJack|EncoderSweepTest)\.' --repeat after-timeout:2

# The fuzz targets under libFuzzer, with the whole tree built for them by clang
# apart from the rest: the XML loader for a minute from the sample files, then
# the graph-file reader, which loads the compiled plug-ins and hands them the
# states it lets through, for a minute from saved graphs, then the sound-file
# readers, for a minute from a short file of each format and from longer ones
# (long lists of cues and markers, streams of many frames), and from recipes of
# WAV and AIFF files that the target writes itself (of every sample size their
# readers read, their lengths as written or as a writer to a pipe leaves them,
# behind ID3v2 tags or not). Each input is read from
# memory by every registered format, and as the program reads a sound: written
# to a regular file and read by the reader of its format. Each reader reads it
# to its end as the analysis does (up to 16M samples in all channels), then in
# blocks with seeks as the preview does; last, the silence trimmer takes the
# file as a finished recording. A file built from a recipe must read whole:
# its length, the whole frames it holds, and each sample as the target decodes
# it. What is read whole of an Ogg Vorbis or FLAC file must be what
# libvorbisfile's or libFLAC's own decode of the bytes gives, sample for
# sample. In part of the runs the file's reads fail with an error from a byte on:
# a read that met that must be told as a read error, never as a sound that ends
# there, and the trimmer must leave the file as it was. Inputs are of up to
# 256 KB, each of which fails the run when it takes over 25 s.
# Inputs they find go to build-fuzz/corpus-<target>, failures to build-fuzz/.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSONDREL_FUZZ=ON >/dev/null
cmake --build build-fuzz --target safexml_fuzzer graphfile_fuzzer soundfile_fuzzer -j"$jobs"
fuzz() {
    local target=$1 seeds=$2 leaks=$3
    shift 3
    mkdir -p "build-fuzz/corpus-$target"
    if ! ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
            "build-fuzz/tests/fuzz/${target}_fuzzer" -max_total_time=60 \
            -artifact_prefix="build-fuzz/$target-" -print_final_stats=1 "$@" \
            "build-fuzz/corpus-$target" "$seeds" >"build-fuzz/$target.log" 2>&1; then
        tail -n 60 "build-fuzz/$target.log"
        echo "The $target fuzz target failed; its log is build-fuzz/$target.log" >&2
        exit 1
    fi
    grep -E "^(Done|stat::peak_rss_mb)" "build-fuzz/$target.log"
}
fuzz safexml tests/fuzz/corpus 1 -timeout=10 -dict=tests/fuzz/xml.dict
# The plug-ins and the framework keep singletons to the end: leaks are not looked for.
fuzz graphfile tests/fuzz/graphs 0 -timeout=30 -max_len=16384 -rss_limit_mb=4096
# A few bytes libvorbisfile leaks on broken chained streams are its own (tests/fuzz/lsan.supp).
LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp" fuzz soundfile tests/fuzz/sounds 1 -timeout=25 -max_len=262144
