#!/usr/bin/env bash
# Renders the listening example through the built VST3: noisy tone bursts in, the
# calmed version out, both as WAV files in the given folder, with the measured change.
#
#   render-listening-example.sh <calmor-example> <calmor-host> <folder>
set -euo pipefail

example="$1"
host="$2"
folder="$3"

mkdir -p "$folder"
"$example" generate --out "$folder/noisy-input.wav" --seconds 8

settings=(--set "Threshold=-60 dB" --set "LPF Enable=On")
for n in 1 2 3 4 5 6; do
    settings+=(--set "Range $n=-24 dB")
done

"$host" render --in "$folder/noisy-input.wav" --out "$folder/calmed-output.wav" "${settings[@]}"
echo "wrote $folder/calmed-output.wav (threshold -60 dB, every range -24 dB, low-pass on)"
"$example" measure --in "$folder/noisy-input.wav" --out "$folder/calmed-output.wav"
