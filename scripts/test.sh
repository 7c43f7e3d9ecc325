#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exit status is the tests'.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
[ -x scripts/cups-setup.sh ] && bash scripts/cups-setup.sh

# --asan: afterwards the same tests again, built with AddressSanitizer (CI does both).
asan=0
if [ "${1:-}" = "--asan" ]; then
  asan=1
  shift
fi
jobs=$(( $(nproc) / 2 > 1 ? $(nproc) / 2 : 1 ))

build=${QUILLMAR_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure -j"$jobs" "$@")

if [ "$asan" = 1 ]; then
  # The office and Qt keep process-wide allocations until exit; leaks are not what this run is for.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  flags="-fsanitize=address -fno-omit-frame-pointer"
  cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$flags -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" >/dev/null
  cmake --build "$build-asan" -j"$(nproc)"
  (cd "$build-asan" && ctest --output-on-failure -j"$jobs" "$@")
fi
