#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# clang-tidy (checks in .clang-tidy) and cppcheck (suppressions, each with its
# reason, in .cppcheck-suppressions) over the product code: the base, nvmem, report
# and tarn-info sources and the headers they include, not tests or fuzz
# targets. Any finding fails the step. The compile commands come from a
# clang configuration in build/tidy, so clang-tidy sees the flags it parses.
set -euo pipefail
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh build clang clang-tidy cppcheck jq

# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin static-analysis

# TARN_STATIC brings in the runtime hooks of the static binary, so every
# product file is in the compile commands; nothing is linked here.
cmake -S . -B build/tidy -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DBUILD_TESTING=OFF -DTARN_STATIC=ON >/dev/null
mapfile -t sources < <(jq -r '.[].file' build/tidy/compile_commands.json |
  grep -E '/(base|nvmem|report|tarn-info)/src/[^/]*\.cc$' | grep -v '_test\.cc$' | sort -u)
echo "static analysis of ${#sources[@]} files"
# A configuration that lost the product files would find nothing in nothing.
check_run "the compile commands name product files" test "${#sources[@]}" -gt 0

jobs=$(nproc)
phase "clang-tidy"
check_shown "clang-tidy: no finding" xargs -a <(printf '%s\n' "${sources[@]}") \
  -P "$jobs" -n 1 clang-tidy -p build/tidy --quiet 2>/dev/null

phase "cppcheck"
check_shown "cppcheck: no finding" cppcheck --project=build/tidy/compile_commands.json --std=c++20 --library=posix \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppressions-list=.cppcheck-suppressions --error-exitcode=1 -j "$jobs" --quiet \
  --template='{file}:{line}: {severity} [{id}] {message}'
finish
