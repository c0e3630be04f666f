#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds sektoro.exe and the Windows tests with MinGW-w64, packs the zip users download, then
# runs under Wine on a virtual X display: the view and port tests, and a smoke test of the program
# unpacked from the zip (it starts, shows its window, switches a tab, opens the About window from
# the menu, closes on request and exits with 0; it never starts a job). Leaves screenshots of both
# windows in docs/. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cmake --preset windows -DSEKTORO_WITH_WIN32_TESTS=ON >/dev/null
cmake --build --preset windows

prefix=$(mktemp -d /tmp/sektoro-wine.XXXXXX)
trap 'WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The archive users download: the smoke test runs the program unpacked from it.
version=$(sed -n 's/^#define SEKTORO_VERSION "\(.*\)"$/\1/p' build/windows/generated/sektoro_version.h)
rm -rf build/windows/packages
(cd build/windows && cpack -G ZIP >/dev/null)
zip="build/windows/packages/sektoro-${version}-win64.zip"
mkdir "$prefix/zip"
(cd "$prefix/zip" && cmake -E tar xf "$root/$zip")
expected_files="LICENSE README.txt sektoro.exe"
[ -e build/windows/sektoro-cli.exe ] && expected_files="$expected_files sektoro-cli.exe"
expected_files=$(printf '%s\n' $expected_files | sort | tr '\n' ' ' | sed 's/ $//')
held=$(cd "$prefix/zip/sektoro-${version}-win64" && ls | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$held" != "$expected_files" ]; then
  echo "[FAIL] $zip holds: $held; expected: $expected_files"
  exit 1
fi
echo "[ ok ] $zip holds $held"
# The version information Windows shows in the file's properties: the project's version.
shown=$(strings -n 1 -el "$prefix/zip/sektoro-${version}-win64/sektoro.exe" | grep -A1 -x 'ProductVersion' | tail -n 1)
if [ "$shown" != "$version" ]; then
  echo "[FAIL] sektoro.exe's version information says '$shown', the project $version"
  exit 1
fi
echo "[ ok ] sektoro.exe's version information says $version"
if [ -e build/windows/sektoro-cli.exe ]; then
  shown=$(strings -n 1 -el "$prefix/zip/sektoro-${version}-win64/sektoro-cli.exe" | grep -A1 -x 'ProductVersion' | tail -n 1)
  if [ "$shown" != "$version" ]; then
    echo "[FAIL] sektoro-cli.exe's version information says '$shown', the project $version"
    exit 1
  fi
  echo "[ ok ] sektoro-cli.exe's version information says $version"
fi
export SEKTORO_EXE="$prefix/zip/sektoro-${version}-win64/sektoro.exe"
export SEKTORO_CLI_EXE="$prefix/zip/sektoro-${version}-win64/sektoro-cli.exe"

cat >"$prefix/run.sh" <<'INNER'
#!/usr/bin/env bash
# Runs inside the virtual display. Prints one line per suite: "<name> passed" or "<name> failed".
set -u
build=build/windows
wineboot -i >/dev/null 2>&1
# Without a window manager Wine draws the windows' frames and titles itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w

if wine "$build/sektoro_win_tests.exe"; then echo "RESULT view-and-ports passed"; else echo "RESULT view-and-ports failed"; fi

# The command line from the zip: its help names the exit codes, and its listing is a JSON array of
# objects with the documented keys (empty under Wine, which shows no raw devices).
cli=passed
if help=$(wine "$SEKTORO_CLI_EXE" --help) && printf '%s' "$help" | grep -q '4  verify mismatch'; then
  echo "[ ok ] sektoro-cli.exe --help names the exit codes"
else
  echo "[FAIL] sektoro-cli.exe --help"; cli=failed
fi
if listed=$(wine "$SEKTORO_CLI_EXE" list --json) && printf '%s' "$listed" | python3 -c '
import json, sys
rows = json.load(sys.stdin)
keys = {"kind", "name", "row", "path", "label", "sectorSize", "totalSectors", "bytes", "sizeGB", "freeGB",
        "freeSectors", "freeBytes", "id"}
assert isinstance(rows, list) and all(set(r) == keys for r in rows), rows
print("[ ok ] sektoro-cli.exe list --json gives %d rows" % len(rows))'; then :; else
  echo "[FAIL] sektoro-cli.exe list --json"; cli=failed
fi
if wine "$SEKTORO_CLI_EXE" save >/dev/null 2>&1; then code=0; else code=$?; fi
if [ "$code" -eq 2 ]; then echo "[ ok ] a usage error exits with 2"; else echo "[FAIL] a usage error exits with $code"; cli=failed; fi
echo "RESULT cli $cli"

wine "$SEKTORO_EXE" &
program=$!
smoke=passed
if out=$(wine "$build/sektoro_smoke_driver.exe" check-start); then :; else smoke=failed; fi
printf '%s\n' "$out" | tr -d '\r'
geometry=$(printf '%s\n' "$out" | tr -d '\r' | awk '/^WINDOW/ {print $4 "x" $5 "+" $2 "+" $3}')
if [ -n "$geometry" ]; then
  import -window root -crop "$geometry" +repage docs/windows-main-window.png || smoke=failed
fi
# A pipe would hide the driver's exit code behind tr's.
for step in "select-tab 1" "browse"; do
  if out=$(wine "$build/sektoro_smoke_driver.exe" $step); then :; else smoke=failed; fi
  printf '%s\n' "$out" | tr -d '\r'
done
if out=$(wine "$build/sektoro_smoke_driver.exe" about); then :; else smoke=failed; fi
printf '%s\n' "$out" | tr -d '\r'
geometry=$(printf '%s\n' "$out" | tr -d '\r' | awk '/^WINDOW/ {print $4 "x" $5 "+" $2 "+" $3}')
if [ -n "$geometry" ]; then
  import -window root -crop "$geometry" +repage docs/windows-about-window.png || smoke=failed
fi
wine "$build/sektoro_smoke_driver.exe" close | tr -d '\r' || smoke=failed
# The program must end by itself after the close request; a hang fails the test.
for _ in $(seq 1 600); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  echo "[FAIL] sektoro.exe still runs 60 s after the close request"
  kill "$program" 2>/dev/null || true
fi
code=0
wait "$program" || code=$?
if [ "$code" -eq 0 ]; then echo "[ ok ] sektoro.exe exited with 0"; else echo "[FAIL] sektoro.exe exited with $code"; smoke=failed; fi
echo "RESULT smoke $smoke"
INNER
mkdir -p docs
log="$prefix/log.txt"
timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" bash "$prefix/run.sh" 2>&1 | tee "$log" | grep -v '^X connection' || true

passed=$(grep -c '^RESULT .* passed' "$log" || true)
failed=$(grep -c '^RESULT .* failed' "$log" || true)
expected=3
missing=$((expected - passed - failed))
echo "Windows suites under Wine: $passed of $expected passed"
[ "$passed" -eq "$expected" ]
