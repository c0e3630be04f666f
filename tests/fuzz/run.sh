#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the parser fuzz targets with clang's libFuzzer (and ASan/UBSan), runs every seed as a
# regression case, then fuzzes each target for a bounded time.
#   bash tests/fuzz/run.sh [seconds per target]      (default: SEKTORO_FUZZ_SECONDS or 3)
# New inputs go to a scratch corpus under build/fuzz, never into the seeds; a finding leaves its
# input in build/fuzz/findings and fails the run: fix the parser and add the input to the seeds.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-${SEKTORO_FUZZ_SECONDS:-3}}"

cxx=clang++-14
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
launcher=()
command -v ccache >/dev/null && launcher=(ccache)

out=build/fuzz
mkdir -p "$out/findings"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror
       -Isrc -Itests)

# Each target and the sources of the parsers it drives.
declare -A sources=(
  [mountinfo]="src/platform/linux/inventory/mountinfo.cpp"
  [sysfs_attributes]="src/platform/linux/inventory/sysfs_attributes.cpp"
  [device_names]="src/platform/linux/naming/logic_names.cpp src/copyengine/device_name.cpp"
  [sysutils]="src/platform/vcl/sysutils.cpp"
  [iso9660_volume]="src/copyengine/iso9660_volume.cpp"
  [rescue_mapfile]="src/copyengine/rescue_mapfile.cpp src/copyengine/rescue_map.cpp"
  [udev_database]="src/platform/linux/inventory/udev_database.cpp"
  [codec_image]="$(echo src/platform/codec/*.cpp)"
)
# What a target links besides its sources.
declare -A libraries=(
  [codec_image]="-DSEKTORO_HAVE_ZSTD -DSEKTORO_HAVE_LZMA -DSEKTORO_HAVE_ZLIB -DSEKTORO_HAVE_BZIP2 -lzstd -llzma -lz -lbz2"
)
targets=(mountinfo sysfs_attributes device_names sysutils iso9660_volume rescue_mapfile udev_database codec_image)

for t in "${targets[@]}"; do
  # shellcheck disable=SC2086
  "${launcher[@]}" "$cxx" "${flags[@]}" -o "$out/${t}_fuzz" "tests/fuzz/${t}_fuzz.cpp" ${sources[$t]} ${libraries[$t]:-}
done

failed=0
for t in "${targets[@]}"; do
  seeds="tests/fuzz/corpus/$t"
  scratch="$out/corpus/$t"
  mkdir -p "$scratch"
  run=("$out/${t}_fuzz" -artifact_prefix="$out/findings/$t-" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0)
  if ! "${run[@]}" "$seeds"/* >"$out/$t.seeds.log" 2>&1; then
    echo "fuzz $t: a seed fails" >&2; cat "$out/$t.seeds.log" >&2; failed=1; continue
  fi
  if ! "${run[@]}" -max_total_time="$seconds" "$scratch" "$seeds" >"$out/$t.log" 2>&1; then
    echo "fuzz $t: finding (input in $out/findings)" >&2; tail -n 40 "$out/$t.log" >&2; failed=1; continue
  fi
  echo "fuzz $t: $(ls "$seeds" | wc -l) seeds pass, $(grep -o 'DONE.*' "$out/$t.log" | head -n1)"
done
exit "$failed"
