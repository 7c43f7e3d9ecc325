#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (on the bundled sample store the
# first time). Needs a display; without one it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
[ -x scripts/cups-setup.sh ] && bash scripts/cups-setup.sh

build=${QUILLMAR_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target quillmar

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$build/src/quillmar" "$@"
fi
exec "$build/src/quillmar" "$@"
