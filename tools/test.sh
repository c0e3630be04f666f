#!/usr/bin/env bash
# Builds and runs every test: the logic on the fake platform under sanitizers, the Linux
# integration tests on loop devices (when run as root), the Qt view offscreen, and the Windows
# build with its tests under Wine when the Windows platform is present.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
if [ -x tools/test-windows.sh ]; then
  bash tools/test-windows.sh
fi
