#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What one run of tarn-info costs, next to the floor (a static program that
# does nothing) and to what a board would otherwise use (od, xxd, a shell
# script with od), and how the cost grows with the number of selectors.
# Prints two Markdown tables and whether each performance goal is met; the
# tables in docs/performance.md come from here.
#
# Usage: bash bench/run.sh
# Exit status: 0 every goal met; 3 a goal missed; 1 the bench could not run
# or the od script and tarn-info disagree.
# TARN_BENCH_BUILD names the build folder (default build/bench); it is
# configured with the release preset.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin bench

sh scripts/install-deps.sh build valgrind hyperfine time xxd jq

build=${TARN_BENCH_BUILD:-build/bench}
cmake --preset release -B "$build" >/dev/null
if ! cmake --build "$build" >"$build/build.log"; then
  cat "$build/build.log" >&2
  exit 1
fi
grep -q '^TARN_STATIC:BOOL=ON' "$build/CMakeCache.txt" ||
  echo "note: the release preset does not link statically here" >&2
tool=$build/tarn-info/tarn-info
floor=$build/floor
resident=$build/resident
gcc -O2 -static -o "$floor" bench/floor.c
gcc -O2 -Wall -Wextra -o "$resident" bench/resident.c

export ROOTFS_BASE=examples/rootfs
image=$ROOTFS_BASE/sys/bus/nvmem/devices/imx-ocotp0/nvmem

diff <("$tool") <(sh bench/od-identity.sh) >&2 || die "bench/od-identity.sh and tarn-info print different reports"

# instructions COMMAND...: user-space instructions of the command and every
# process it starts, as callgrind counts them; run under "${run_env[@]}".
run_env=()
instructions() {
  local count
  count=$("${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --trace-children=yes "$@" 2>&1 >/dev/null | awk '/Collected :/ { sum += $NF } END { print sum + 0 }')
  [ "$count" -ne 0 ] || die "callgrind counted nothing for: $*"
  echo "$count"
}

# peak_rss COMMAND...: the median over 5 runs of GNU time's %M, in KiB.
peak_rss() {
  local runs=()
  for _ in 1 2 3 4 5; do
    runs+=("$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p
}

stripped_size() {
  strip -o "$build/stripped" "$1"
  stat -c %s "$build/stripped"
  rm -f "$build/stripped"
}

# ratio A B [DIGITS]
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { printf "%.*f", d, a / b }'; }

names=("floor (static C, returns 0)" "tarn-info" "tarn-info --json" "od -An -tx1 -N256"
  "xxd -l 256" "bench/od-identity.sh")
commands=("$floor" "$tool" "$tool --json" "od -An -tx1 -N256 $image" "xxd -l 256 $image"
  "sh bench/od-identity.sh")
single_process=(yes yes yes yes yes no)

if ! hyperfine -N --warmup 20 --runs 200 --export-json "$build/hyperfine.json" "${commands[@]}" \
  >"$build/hyperfine.log" 2>&1; then
  cat "$build/hyperfine.log" >&2
  exit 1
fi

declare -a ir rss exact wall spread
for i in "${!commands[@]}"; do
  read -r -a words <<<"${commands[$i]}"
  ir[i]=$(instructions "${words[@]}")
  rss[i]=$(peak_rss "${words[@]}")
  if [ "${single_process[$i]}" = yes ]; then exact[i]=$("$resident" "${words[@]}"); else exact[i]=; fi
  wall[i]=$(jq -r ".results[$i].mean * 1000000" "$build/hyperfine.json")
  spread[i]=$(jq -r ".results[$i].stddev * 1000000 | floor" "$build/hyperfine.json")
done

echo "## One run ($(env | wc -l) environment variables; $(nproc) cores; $(uname -r))"
echo
echo "| command | instructions | × floor | peak RSS %M (KiB) | × floor | resident at exit (KiB) | × floor | wall mean ± sd (µs) | × floor |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for i in "${!commands[@]}"; do
  if [ -n "${exact[$i]}" ]; then
    exact_cells="${exact[$i]} | $(ratio "${exact[$i]}" "${exact[0]}")"
  else
    exact_cells="— | —"
  fi
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "${names[$i]}" "${ir[$i]}" \
    "$(ratio "${ir[$i]}" "${ir[0]}")" "${rss[$i]}" "$(ratio "${rss[$i]}" "${rss[0]}")" \
    "$exact_cells" "$(ratio "${wall[$i]}" 1 0) ± ${spread[$i]}" "$(ratio "${wall[$i]}" "${wall[0]}")"
done
echo
# Both binaries carry the C library inside them, so their sizes are those of
# this glibc.
libc="$(getconf GNU_LIBC_VERSION)"
libc_package=$(dpkg-query -W -f='${Version}' libc6-dev 2>/dev/null) && libc="$libc (libc6-dev $libc_package)"
echo "Stripped sizes: tarn-info $(stripped_size "$tool") bytes, floor $(stripped_size "$floor") bytes; static with $libc."
empty_floor=$(
  run_env=(env -i)
  instructions "$floor"
)
empty_tool=$(
  run_env=(env -i ROOTFS_BASE="$ROOTFS_BASE")
  instructions "$tool" --json
)
# The environment of a systemd service (what the integrations' units run in).
service_vars=(PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 INVOCATION_ID=0123456789abcdef0123456789abcdef
  JOURNAL_STREAM=8:12345 SYSTEMD_EXEC_PID=1)
service_floor=$(
  run_env=(env -i "${service_vars[@]}")
  instructions "$floor"
)
service_tool=$(
  run_env=(env -i "${service_vars[@]}" ROOTFS_BASE="$ROOTFS_BASE")
  instructions "$tool" --json
)
echo "The instruction goal is about the table's run, in the caller's environment ($(env | wc -l) variables):" \
  "glibc's start-up reads every variable, in the floor as in tarn-info, so the ratio depends on it." \
  "In a systemd service's environment (${#service_vars[@]} variables): floor $service_floor," \
  "tarn-info --json $service_tool ($(ratio "$service_tool" "$service_floor") × floor)." \
  "With an empty environment, the smallest floor: floor $empty_floor, tarn-info --json $empty_tool" \
  "($(ratio "$empty_tool" "$empty_floor") × floor)."
echo

# Scaling: N selectors cycling through the five field words, in each layout.
field_words=(cpu_id reg_id hw_variant serial_num mac_addr)
counts=(1 100 10000 100000)
layouts=("" "--plain" "--json" "--json --plain")
arg_max=$(getconf ARG_MAX)
echo "## Instructions per extra entry: (I(N) - I(1)) / (N - 1)"
echo
echo "| layout | I(1) | I(100) | I(10,000) | I(100,000) | per entry at 100 | at 10,000 | at 100,000 |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
declare -a per_entry_max
linear=yes
for l in "${!layouts[@]}"; do
  read -r -a flags <<<"${layouts[$l]}"
  row=()
  for n in "${counts[@]}"; do
    selectors=()
    for ((k = 0; k < n; ++k)); do selectors+=("${field_words[k % 5]}"); done
    # Strings and pointers of the argument list, and the environment.
    bytes=$(($(printf '%s\n' "${selectors[@]}" | wc -c) + 8 * n + $(env | wc -c)))
    ((bytes <= arg_max - 65536)) || die "$n selectors exceed the kernel's argument limit ($arg_max bytes)"
    row+=("$(instructions "$tool" "${flags[@]}" "${selectors[@]}")")
  done
  per=()
  for c in 1 2 3; do per+=($(((row[c] - row[0]) / (counts[c] - 1)))); done
  per_entry_max[l]=${per[2]}
  # A quadratic step anywhere would make the cost per entry climb with N.
  if ((per[2] * 10 > per[1] * 11)); then linear=no; fi
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "tarn-info ${layouts[$l]:-(default)}" \
    "${row[@]}" "${per[@]}"
done
echo

# The goals.
missed=0
goal() { # goal MET DESCRIPTION
  if [ "$1" = yes ]; then echo "- met: $2"; else echo "- NOT met: $2"; missed=1; fi
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }' && echo yes || echo no; }
json=${ir[2]}
biggest_rss=$((rss[2] > rss[1] ? rss[2] : rss[1]))
worst_entry=$(printf '%s\n' "${per_entry_max[@]}" | sort -n | tail -n 1)
echo "## Goals"
echo
goal "$(at_most "$json" "$(awk -v f="${ir[0]}" 'BEGIN { print 1.5 * f }')")" \
  "--json run at most 1.5 × the floor's instructions, both in the caller's environment ($(env | wc -l) variables): $(ratio "$json" "${ir[0]}") ×"
goal "$(at_most "$biggest_rss" "$(awk -v f="${rss[0]}" 'BEGIN { print 1.1 * f }')")" \
  "peak RSS within 10% of the floor's: $(ratio "$biggest_rss" "${rss[0]}") × (${biggest_rss} KiB against ${rss[0]} KiB)"
goal "$(at_most "$worst_entry" 2000)" \
  "at most 2,000 instructions per extra entry at 100,000 selectors, every layout: worst $worst_entry"
goal "$linear" "cost per entry flat from 10,000 to 100,000 selectors (within 10%, no quadratic step), every layout"
[ "$missed" -eq 0 ] || exit 3
