#!/usr/bin/env bash
# Installs what is missing, builds the widget host and draws the status
# widget in both families: the timeline (what the app last stored; signed out
# when nothing is) and the placeholder (the connected sample).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
bash scripts/setup.sh
bash scripts/configure.sh
cmake --build build --target vesk-widget
out=${VESK_WIDGET_OUT:-build/widget}
mkdir -p "$out"
appearance=${VESK_APPEARANCE:-light}
for request in timeline placeholder; do
  for family in small medium; do
    build/vesk-widget render --request "$request" --family "$family" --appearance "$appearance" \
      --scale 2 --out "$out/$request-$family.png"
    echo "wrote $out/$request-$family.png"
  done
done
