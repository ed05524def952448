#!/bin/sh
# Makes the factory sound library in data/DefaultSounds: short, clearly pitched,
# mono sounds at 44.1 kHz in every format the program reads (WAV, AIFF, FLAC,
# Ogg Vorbis), in a few folders so that the library tree has something to open.
#
# Needs Debian's sox, libsox-fmt-all and espeak-ng:
#   apt-get install -y sox libsox-fmt-all espeak-ng
# The results are committed; the build does not run this script.
set -eu

out="$(cd "$(dirname "$0")" && pwd)/DefaultSounds"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rm -rf "$out"
mkdir -p "$out/Voices" "$out/Strings" "$out/Winds" "$out/Percussion"

mono="-r 44100 -c 1"

# A voice: a slow, low "ah - oh", spoken by espeak-ng.
espeak-ng -v en -p 45 -s 110 -m -w "$work/voice.wav" \
    '<speak><prosody rate="x-slow" pitch="low">Ahhh... Oh.</prosody></speak>'
sox "$work/voice.wav" $mono -b 16 "$out/Voices/Voice Ah.wav" rate -v 44100 norm -3

# A second voice, higher, in AIFF.
espeak-ng -v en+f3 -p 70 -s 100 -m -w "$work/voice2.wav" \
    '<speak><prosody rate="x-slow">Laaa... Loo.</prosody></speak>'
sox "$work/voice2.wav" $mono -b 16 "$out/Voices/Voice La.aiff" rate -v 44100 norm -3

# A plucked string (Karplus-Strong in sox), A2.
sox -n $mono -b 16 "$out/Strings/Plucked String.flac" synth 3 pluck A2 fade l 0 3 2.5 norm -3

# A bowed tone: a filtered sawtooth with a slow swell and a little tremolo, G3.
sox -n $mono -b 16 "$out/Strings/Bowed Cello.wav" synth 3 sawtooth G3 vol 0.5 \
    lowpass 1500 lowpass 2500 tremolo 5.5 12 fade h 0.35 3 0.6 norm -3

# A blown tone: a soft triangle with breath noise, C5.
sox -n $mono "$work/flute-tone.wav" synth 3 triangle C5 lowpass 3000 tremolo 4.5 10
sox -n $mono "$work/flute-breath.wav" synth 3 pinknoise highpass 1500 vol 0.06
sox -m "$work/flute-tone.wav" "$work/flute-breath.wav" $mono "$out/Winds/Flute.ogg" \
    fade h 0.15 3 0.4 norm -3

# A reed organ: square wave through a low-pass filter, E3.
sox -n $mono -b 16 "$out/Winds/Reed Organ.aiff" synth 2.5 square E3 vol 0.5 lowpass 1200 \
    fade h 0.05 2.5 0.3 norm -6

# A bell: three inharmonic partials dying away, A4.
sox -n -r 44100 -c 3 "$work/bell.wav" synth 3 sine 440 sine 1107 sine 1720
sox "$work/bell.wav" $mono "$out/Percussion/Bell.ogg" remix 1v0.6,2v0.25,3v0.15 fade l 0.005 3 2.99 norm -3

# A marimba-like bar: a short sine with its fourth partial, C4.
sox -n -r 44100 -c 2 "$work/bar.wav" synth 1.5 sine 261.63 sine 1046.5
sox "$work/bar.wav" $mono -b 16 "$out/Percussion/Marimba.flac" remix 1v0.8,2v0.2 fade q 0.003 1.5 1.45 norm -3

du -sh "$out"
