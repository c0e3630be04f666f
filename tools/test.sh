#!/usr/bin/env bash
# Builds and runs every test: the Windows build with its tests under Wine (the program started from
# the Windows zip), the Linux release packed as a .deb and checked, then the logic on the
# fake platform under sanitizers, the Linux integration tests on loop devices (when run as root)
# and the Qt view offscreen. ctest runs last, so its summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/test-windows.sh
bash tools/test-packages.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
