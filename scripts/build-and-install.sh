#!/usr/bin/env bash
# Builds the VST3 plug-in and installs it into the per-user VST3 folder (~/.vst3).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

"$root/scripts/install-dependencies.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target CalmorPrimo_VST3
cmake --install "$build" > /dev/null

echo "Installed: ${HOME}/.vst3/Calmor Primo.vst3"
