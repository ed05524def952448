#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the application need.
# Idempotent: quiet when everything is there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git patch
    juce-modules-source juce-tools
    libmuparser-dev libexpat1-dev vamp-plugin-sdk libjack-jackd2-dev jackd2
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libxcomposite-dev
    libwebkit2gtk-4.0-dev libgtk-3-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth x11-utils xdotool procps fonts-dejavu-core
    # The sound-file tests make files with these encoders and read them with these decoders.
    sox lame mpg123 flac vorbis-tools ffmpeg
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    # Through env: sudo drops variables from the caller's environment.
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
