#!/usr/bin/env bash
# Sets everything up, then starts the program: on the real bridge board when
# one is plugged in, otherwise on the simulated one. Builds only what a run
# needs: the program, the kit it binds and USB_kaldex; scripts/test.sh builds
# the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh brelgo_qv450 KX_UTILS USB_kaldex

board_present() {
  local vendor product
  vendor=$(sed -n 's/^#define BRIDGE_VENDOR_ID *0x\([0-9A-Fa-f]*\)u.*/\1/p' src/kit/include/bridge_board.h)
  product=$(sed -n 's/^#define BRIDGE_PRODUCT_ID *0x\([0-9A-Fa-f]*\)u.*/\1/p' src/kit/include/bridge_board.h)
  grep -qixs "$vendor" /sys/bus/usb/devices/*/idVendor 2>/dev/null || return 1
  for dir in /sys/bus/usb/devices/*/; do
    [[ -f $dir/idVendor ]] || continue
    if grep -qix "$vendor" "$dir/idVendor" && grep -qix "$product" "$dir/idProduct"; then
      return 0
    fi
  done
  return 1
}

if [[ -z "${KX_UTILS_BACKEND:-}" ]] && ! board_present; then
  echo "No bridge board found: using the simulated one (KX_UTILS_BACKEND=sim, chip ${KX_SIM_CHIP:-qv450})." >&2
  export KX_UTILS_BACKEND=sim
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec ./build/brelgo_qv450
fi
echo "No display found: starting on a virtual X display (xvfb-run); nothing will be seen." >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ./build/brelgo_qv450
