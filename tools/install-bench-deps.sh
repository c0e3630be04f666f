#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the copy benchmark (bench/, sektoro_bench) needs beyond the build: the peers it
# measures against (fio, GNU ddrescue, dcfldd) and FUSE for its per-request storage. From
# Debian's archive only.
set -euo pipefail
packages=(fio gddrescue dcfldd fuse3 libfuse3-dev linux-perf)
bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"
