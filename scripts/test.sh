#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exit status is the tests'.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
[ -x scripts/cups-setup.sh ] && bash scripts/cups-setup.sh

build=${QUILLMAR_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(( $(nproc) / 2 > 1 ? $(nproc) / 2 : 1 ))" "$@"
