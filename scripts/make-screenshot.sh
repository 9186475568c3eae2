#!/usr/bin/env bash
# Makes the picture of the editor that the README shows, docs/calmor-primo.png: builds the
# plug-in and the host tool, opens the editor in a window on a virtual display while noise
# plays through the plug-in, and writes what the window shows.
#
#   scripts/make-screenshot.sh [build folder]      (default: build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
picture="$root/docs/calmor-primo.png"

"$root/scripts/install-dependencies.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target calmor-host --parallel "$(nproc)"

# Settings of its own, in which an update check was just made: the plug-in asks no server
# and the user's own settings stay untouched.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config"

mkdir -p "$(dirname "$picture")"
HOME="$home" XDG_CONFIG_HOME="$home/.config" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tools/host/calmor-host" screenshot --out "$picture" --skip-update-check yes \
        --seconds 3 --level 0.05 \
        --set "Threshold=-30" \
        --set "Range 1=-12" --set "Range 2=-18" --set "Range 3=-9" \
        --set "Range 4=-15" --set "Range 5=-6" --set "Range 6=3" \
        --set "HPF Enable=On" --set "Stereo Link=50"
