#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Linux release once and packs it as a .deb, then checks the package as a user gets it:
# lintian finds no error, the desktop entry and the AppStream metainfo validate, the unpacked
# package holds the program, its menu entry, icons, metainfo and Debian documents (and no polkit
# action: nothing is started through pkexec),
# and the unpacked program starts offscreen and shows its window. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux >/dev/null
cmake --build --preset linux
version=$(sed -n 's/^#define SEKTORO_VERSION "\(.*\)"$/\1/p' build/linux/generated/sektoro_version.h)
rm -rf build/linux/packages
(cd build/linux && cpack -G DEB >/dev/null)
deb=build/linux/packages/sektoro_${version}-1_amd64.deb
[ -f "$deb" ] || { echo "[FAIL] no package $deb"; ls build/linux/packages; exit 1; }
echo "[ ok ] built $deb"

work=$(mktemp -d /tmp/sektoro-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "[FAIL] $*"; failures=$((failures + 1)); }
pass() { echo "[ ok ] $*"; }

# lintian prints its tags (warnings included) and fails on errors only.
if lintian --fail-on error --display-info --no-tag-display-limit "$deb" | tee "$work/lintian.txt"; then
  pass "lintian: no errors"
else
  fail "lintian reports errors"
fi
# The binaries carry Debian's hardening: stack protector, fortified calls, full RELRO, PIE.
if grep -q 'hardening-' "$work/lintian.txt"; then fail "lintian finds binaries without hardening"; fi
pass "lintian: no hardening tag"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -f "$deb" Version Depends >"$work/control"
grep -qx "Version: ${version}-1" "$work/control" || fail "package version is not ${version}-1: $(cat "$work/control")"
grep -q 'libqt6widgets6' "$work/control" && grep -q 'libburn4' "$work/control" ||
  fail "dependencies do not name Qt and libburn: $(cat "$work/control")"

for file in \
  usr/bin/sektoro \
  usr/share/applications/org.sektoro.Sektoro.desktop \
  usr/share/icons/hicolor/48x48/apps/sektoro.png \
  usr/share/icons/hicolor/128x128/apps/sektoro.png \
  usr/share/icons/hicolor/scalable/apps/sektoro.svg \
  usr/share/metainfo/org.sektoro.Sektoro.metainfo.xml \
  usr/share/doc/sektoro/copyright \
  usr/share/doc/sektoro/changelog.Debian.gz \
  usr/share/man/man1/sektoro.1.gz; do
  [ -s "$work/root/$file" ] || fail "the package lacks /$file"
done
for size in 48 128; do
  got=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/sektoro.png" 2>/dev/null || true)
  [ "$got" = "${size}x${size}" ] || fail "the ${size} px icon is $got"
done
if [ -e build/linux/sektoro-cli ] && [ ! -x "$work/root/usr/bin/sektoro-cli" ]; then fail "the package lacks sektoro-cli"; fi

if desktop-file-validate "$work/root/usr/share/applications/org.sektoro.Sektoro.desktop"; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate"
fi
if appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.sektoro.Sektoro.metainfo.xml"; then
  pass "appstreamcli validate"
else
  fail "appstreamcli validate"
fi
# A new project version needs its release entry in the metainfo (software centres show it).
grep -q "<release version=\"${version}\"" "$work/root/usr/share/metainfo/org.sektoro.Sektoro.metainfo.xml" ||
  fail "the metainfo has no release entry for version ${version}"
[ ! -e "$work/root/usr/share/polkit-1" ] || fail "the package installs a polkit action"
grep -q 'udisks2' "$work/control" || fail "the package does not depend on udisks2: $(cat "$work/control")"

# The unpacked program, offscreen: it scans this machine's devices (reading only), shows its window,
# saves a picture of it and closes. As root it reaches devices itself; as a user it would need
# udisks2 on the system bus, which a build machine need not run.
if [ "$(id -u)" -eq 0 ]; then
  shot="$work/window.png"
  code=0
  out=$(QT_QPA_PLATFORM=offscreen SEKTORO_SMOKE_SCREENSHOT="$shot" timeout 120 "$work/root/usr/bin/sektoro" 2>"$work/stderr") ||
    code=$?
  echo "$out"
  if [ "$code" -eq 0 ] && printf '%s\n' "$out" | grep -q '^SHOWN Sektoro [0-9]*x[0-9]* saved$' &&
    [ "$(identify -format '%w' "$shot" 2>/dev/null || echo 0)" -gt 100 ]; then
    pass "the unpacked program showed its window and ended with 0"
  else
    cat "$work/stderr"
    fail "the unpacked program did not show its window and end with 0 (exit $code)"
  fi
else
  echo "[skip] the unpacked program's start needs root here (as a user it needs udisks2 on the system bus)"
fi

if [ "$failures" -eq 0 ]; then echo "Debian package: all checks passed"; else echo "Debian package: $failures checks failed"; fi
[ "$failures" -eq 0 ]
