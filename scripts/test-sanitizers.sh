#!/usr/bin/env bash
# Builds everything again with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer in a tree of its own, build-asan/, and runs the
# whole suite there: a memory error, a leak or undefined behaviour fails the
# test that meets it. Tests that cannot run instrumented say so and count as
# skipped. Needs what scripts/setup.sh installs (run scripts/test.sh first);
# further arguments go to ctest, e.g. -R tst_usb_backend.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
# Debug: the least compile time, which is most of this script's time. The
# benchmarks are no tests and stay out.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELGO_SANITIZE=address,undefined \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$build" --parallel

# Whole allocation stacks (Qt has no frame pointers), so that the
# suppressions can name the Qt function that allocated.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
