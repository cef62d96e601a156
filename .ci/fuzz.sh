#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets of fuzz/ (clang-16, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# its committed seed corpus; new inputs go to a scratch folder, never into
# the repository. A crash, leak, sanitizer report or broken invariant fails
# the step and prints the input that caused it.
# TARN_FUZZ_SECONDS sets the time per target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh build clang-16 libclang-rt-16-dev

# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin fuzz

phase "build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seconds=${TARN_FUZZ_SECONDS:-30}
targets=(fuzz_command_line fuzz_decode fuzz_json fuzz_quote fuzz_run)
work= && kit_tmpdir work
# The runs still going when the script ends early.
stop_fuzzers() {
  local pid
  for pid in $(jobs -rp); do kill "$pid" 2>/dev/null || :; done
}
kit_cleanup stop_fuzzers
# One target per core, so a 2-core machine takes twice as long, not half
# the executions.
slots=$(nproc)

fuzz_one() {
  local target=$1
  mkdir "$work/$target"
  local status=0
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/$target-" "$work/$target" "fuzz/corpus/$target" \
    >"$work/$target.log" 2>&1 || status=$?
  echo "$status" >"$work/$target.status"
}

phase "${#targets[@]} targets, $seconds s each, $slots at a time"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait

for target in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  if [ "$(cat "$work/$target.status")" -eq 0 ]; then
    pass "$target: ${runs:-?} inputs in ${seconds} s"
  else
    fail "$target: exit status $(cat "$work/$target.status")" "$(tail -n 40 "$work/$target.log")"
    for crash in "$work/$target"-*; do
      [ -e "$crash" ] || continue
      echo "--- $crash:"
      od -A x -t x1z "$crash" | head -n 40
    done
  fi
done
finish
