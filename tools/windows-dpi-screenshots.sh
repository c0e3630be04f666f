#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the Windows window under Wine at 96, 120 and 144 DPI (Wine's LogPixels) and leaves
# docs/windows-main-window-<dpi>dpi.png and docs/windows-about-window-<dpi>dpi.png. At each scale
# the smoke driver checks the main window's controls at their scaled places. Needs the Windows
# build with its tests (tools/test-windows.sh makes it). Fails when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
[ -x "$build/sektoro.exe" ] && [ -x "$build/sektoro_smoke_driver.exe" ] || {
  echo "build the Windows tests first: bash tools/test-windows.sh" >&2
  exit 1
}
mkdir -p docs
status=0
for dpi in 96 120 144; do
  prefix=$(mktemp -d /tmp/sektoro-wine-dpi.XXXXXX)
  cat >"$prefix/run.sh" <<INNER
#!/usr/bin/env bash
set -u
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
wine reg add 'HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
wineserver -w
wine "$build/sektoro.exe" &
program=\$!
ok=passed
out=\$(wine "$build/sektoro_smoke_driver.exe" check-start) || ok=failed
printf '%s\n' "\$out" | tr -d '\r'
geometry=\$(printf '%s\n' "\$out" | tr -d '\r' | awk '/^WINDOW/ {print \$4 "x" \$5 "+" \$2 "+" \$3}')
[ -n "\$geometry" ] && import -window root -crop "\$geometry" +repage docs/windows-main-window-${dpi}dpi.png
out=\$(wine "$build/sektoro_smoke_driver.exe" about) || ok=failed
geometry=\$(printf '%s\n' "\$out" | tr -d '\r' | awk '/^WINDOW/ {print \$4 "x" \$5 "+" \$2 "+" \$3}')
[ -n "\$geometry" ] && import -window root -crop "\$geometry" +repage docs/windows-about-window-${dpi}dpi.png
wine "$build/sektoro_smoke_driver.exe" close >/dev/null || ok=failed
wait \$program || ok=failed
echo "RESULT $dpi \$ok"
INNER
  log="$prefix/log.txt"
  timeout 600 xvfb-run -a -s "-screen 0 1600x1000x24" bash "$prefix/run.sh" >"$log" 2>&1 || true
  grep -E '^\[|^RESULT' "$log" || true
  grep -q "^RESULT $dpi passed" "$log" || status=1
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
done
exit $status
