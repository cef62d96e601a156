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

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seconds=${TARN_FUZZ_SECONDS:-30}
targets=(fuzz_command_line fuzz_decode fuzz_json fuzz_quote fuzz_run)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  if [ "$(cat "$work/$target.status")" -eq 0 ]; then
    echo "ok: $target: ${runs:-?} inputs in ${seconds} s"
  else
    failed=$((failed + 1))
    echo "FAILED: $target"
    tail -n 40 "$work/$target.log"
    for crash in "$work/$target"-*; do
      [ -e "$crash" ] || continue
      echo "--- $crash:"
      od -A x -t x1z "$crash" | head -n 40
    done
  fi
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
