#!/usr/bin/env bash
# Sets everything up, builds the benchmarks and prints their figures.
# LISTEN_SECONDS sets how long a shown panel listens for the figures of a
# listening tick (60 s unless told).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed'; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libbenchmark-dev
fi
bash scripts/setup.sh
cmake --build build --target bench_panels

export QT_QPA_PLATFORM=offscreen
# A painted tick waits for the display's frame asleep: its figure is CPU time.
./build/bench/bench_panels --benchmark_format=console 2>/dev/null |
  awk '/^(readBack|logAppend|logTick)/ {
         name = $1; sub(/\/iterations:.*/, "", name)
         if (name ~ /^logTick/) { printf "%-34s %8s %s of CPU per tick of four lines, framed and painted\n", name, $4, $5; next }
         what = name ~ /^readBack/ ? "read-back exchange" : "log append"
         printf "%-34s %8s %s per %s\n", name, $2, $3, what
       }'
./build/bench/bench_panels --log-day 2>/dev/null
./build/bench/bench_panels --listen "${LISTEN_SECONDS:-60}" 2>/dev/null
