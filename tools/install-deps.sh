#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing Sektoro needs, from Debian's archive only.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev
  clang-14 libclang-rt-14-dev clang-format clang-tidy
  qt6-base-dev qt6-qpa-plugins libgl-dev libburn-dev libblkid-dev libssl-dev libsystemd-dev dbus-daemon
  util-linux fdisk dosfstools e2fsprogs
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 xvfb xauth fonts-wine fonts-dejavu-core imagemagick
  libcli11-dev nlohmann-json3-dev
  libzstd-dev liblzma-dev zlib1g-dev libbz2-dev libz-mingw-w64-dev zstd xz-utils gzip bzip2 zip pigz
  policykit-1 xdg-utils systemd udev udisks2 fuse3 libfuse3-dev
  file lintian appstream desktop-file-utils librsvg2-bin
)
bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"
