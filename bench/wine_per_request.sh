#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Storage that charges per request, Windows build against Linux build: a save of a file on the
# per-request storage (sektoro_slow_fuse: 300 us before every read and write, requests passed
# through at the size they were made, up to 1 MiB) to an image in memory, by
#   - the Windows build's copy core and handles (sektoro_file_copy.exe) under Wine, which reaches
#     the FUSE file by its Unix path (Z:\...);
#   - the Linux build's, the same program built for Linux;
#   - a plain synchronous loop of 40 KiB requests (dd bs=40960 iflag=direct).
# Rounds alternate the order; each copy is compared with its original by cmp. Prints medians with
# min-max of the wall time of each (the Windows build's includes starting it under a running Wine
# server) and of the copy's own time (first open to the image's close), and the ratios.
#
#   bash bench/wine_per_request.sh [--mib N] [--rounds R] [--dir DIR]
# Needs: build/windows/sektoro_file_copy.exe (cmake --preset windows -DSEKTORO_WITH_BENCH=ON),
# build/linux/bench/sektoro_file_copy and sektoro_slow_fuse (cmake --preset linux), Wine, FUSE 3
# (tools/install-bench-deps.sh), /dev/shm.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=512
rounds=3
dir=/var/tmp
while [ $# -gt 0 ]; do
  case "$1" in
    --mib) mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "usage: $0 [--mib N] [--rounds R] [--dir DIR]" >&2; exit 2 ;;
  esac
done
windows_copy=$(pwd)/build/windows/sektoro_file_copy.exe
linux_copy=$(pwd)/build/linux/bench/sektoro_file_copy
slow_fuse=$(pwd)/build/linux/bench/sektoro_slow_fuse
for program in "$windows_copy" "$linux_copy" "$slow_fuse"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done

work=$(mktemp -d "$dir/sektoro-wine-bench.XXXXXX")
image_dir=$(mktemp -d /dev/shm/sektoro-wine-bench.XXXXXX)
prefix=$(mktemp -d /tmp/sektoro-wine-bench-prefix.XXXXXX)
mount_point="$work/slow"
fuse_pid=
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  if [ -n "$fuse_pid" ]; then
    fusermount3 -u "$mount_point" 2>/dev/null || true
    for _ in $(seq 1 40); do kill -0 "$fuse_pid" 2>/dev/null || break; sleep 0.05; done
    kill "$fuse_pid" 2>/dev/null || true
    wait "$fuse_pid" 2>/dev/null || true
  fi
  rm -rf "$work" "$image_dir" "$prefix"
}
trap cleanup EXIT

echo "preparing $mib MiB of random data in $work"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/source.bin"
mkdir "$mount_point"
"$slow_fuse" "$work/source.bin" 300 "$mount_point" &
fuse_pid=$!
for _ in $(seq 1 100); do [ -e "$mount_point/data" ] && break; sleep 0.05; done
[ -e "$mount_point/data" ] || { echo "the per-request storage did not mount" >&2; exit 1; }
source_file="$mount_point/data"
image="$image_dir/image.dskraw"

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || true  # its exit code says nothing without a display
wineserver -w
wineserver -p  # stays up between runs: each Windows run pays a process start, not a Wine start
# Wine reaches the FUSE file through its Unix path on Z:.
wine_source="Z:$(printf '%s' "$source_file" | tr '/' '\\')"
wine_image="Z:$(printf '%s' "$image" | tr '/' '\\')"
if ! wine "$windows_copy" "$wine_source" "$wine_image" >/dev/null 2>"$work/wine-probe.txt"; then
  echo "Wine cannot copy from the FUSE file $wine_source:" >&2
  cat "$work/wine-probe.txt" >&2
  exit 1
fi
rm -f "$image"

contenders=(windows linux sync40k)
declare -A wall copy
run_one() {
  local name=$1 started ended own=""
  rm -f "$image"
  sync
  started=$(date +%s.%N)
  case "$name" in
    windows) own=$(wine "$windows_copy" "$wine_source" "$wine_image" | tr -d '\r' | awk '/^seconds/ {print $2}') ;;
    linux) own=$("$linux_copy" "$source_file" "$image" | awk '/^seconds/ {print $2}') ;;
    sync40k) dd if="$source_file" of="$image" bs=40960 iflag=direct status=none ;;
  esac
  ended=$(date +%s.%N)
  if ! cmp -s "$work/source.bin" "$image"; then
    echo "[FAIL] $name: the image differs from its original" >&2
    exit 1
  fi
  wall[$name]+="$(echo "$ended - $started" | bc -l) "
  [ -n "$own" ] && copy[$name]+="$own "
  return 0
}

for round in $(seq 1 "$rounds"); do
  # The order turns each round, so no contender always runs first or after the same one.
  shift_by=$(((round - 1) % ${#contenders[@]}))
  order=("${contenders[@]:shift_by}" "${contenders[@]:0:shift_by}")
  for name in "${order[@]}"; do run_one "$name"; done
  echo "round $round done (${order[*]})"
done

# "median (min-max)" of a list of numbers.
summary() { printf '%s\n' $1 | sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR]}'; }
# Per round: a's time over b's (how many times faster b is), as "median (min-max)".
ratio() {
  local -a a=($1) b=($2) out=()
  for i in "${!a[@]}"; do out+=("$(echo "${a[$i]} / ${b[$i]}" | bc -l)"); done
  summary "${out[*]}"
}

echo
echo "Per-request storage (300 us a request), $mib MiB, $rounds rounds; seconds, median (min-max)"
printf '%-44s %s\n' "Windows build under Wine, wall" "$(summary "${wall[windows]}")"
printf '%-44s %s\n' "Windows build under Wine, copy" "$(summary "${copy[windows]}")"
printf '%-44s %s\n' "Linux build, wall" "$(summary "${wall[linux]}")"
printf '%-44s %s\n' "Linux build, copy" "$(summary "${copy[linux]}")"
printf '%-44s %s\n' "sync 40 KiB loop (dd bs=40960 iflag=direct)" "$(summary "${wall[sync40k]}")"
echo
echo "Speed ratios per round, median (min-max):"
printf '%-44s %s\n' "Windows / Linux (copy times)" "$(ratio "${copy[linux]}" "${copy[windows]}")"
printf '%-44s %s\n' "Windows / Linux (wall times)" "$(ratio "${wall[linux]}" "${wall[windows]}")"
printf '%-44s %s\n' "Windows (wall) / sync 40 KiB loop" "$(ratio "${wall[sync40k]}" "${wall[windows]}")"
printf '%-44s %s\n' "Linux (wall) / sync 40 KiB loop" "$(ratio "${wall[sync40k]}" "${wall[linux]}")"
echo "Every copy was compared with its original by cmp."
