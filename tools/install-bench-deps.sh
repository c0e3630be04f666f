#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the copy benchmark (bench/, sektoro_bench) needs beyond the build: the peers it
# measures against (fio, GNU ddrescue, dcfldd) and FUSE for its per-request storage. From
# Debian's archive only.
set -euo pipefail
packages=(fio gddrescue dcfldd fuse3 libfuse3-dev linux-perf)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
