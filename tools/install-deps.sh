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
  policykit-1 xdg-utils systemd udev udisks2
  file lintian appstream desktop-file-utils librsvg2-bin
)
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
