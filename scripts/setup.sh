#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12, as root), then
# builds the CMake targets named as arguments, or everything when none is.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make ninja-build pkg-config qt6-base-dev qt6-base-private-dev fonts-liberation xvfb xauth
  libusb-1.0-0-dev libumockdev-dev umockdev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if (($#)); then
  cmake --build build --parallel --target "$@"
else
  cmake --build build --parallel
fi
