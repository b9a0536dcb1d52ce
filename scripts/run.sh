#!/usr/bin/env bash
# Sets everything up, then starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec ./build/brelgo_qv450
fi
echo "No display found: starting on a virtual X display (xvfb-run); nothing will be seen." >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ./build/brelgo_qv450
