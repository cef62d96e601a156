#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Reads the JSON layouts of the sample image back with a JSON parser: the
# text must parse, every value must be a string, and a repeated field must
# stay repeated rather than be merged into one key.
# Usage: json_layouts_parse.sh TARN_INFO SOURCE_DIR [LAUNCHER WORD...]
set -eu
tool=$1
source_dir=$2
shift 2
# shellcheck source=testing/kit.sh
. "$source_dir/testing/kit.sh"
# shellcheck source=testing/fuse_banks.sh
. "$source_dir/testing/fuse_banks.sh"
kit_begin json_layouts_parse
fuse_banks_at "$source_dir"
rootfs="$source_dir/examples/rootfs"
work= && kit_tmpdir work
out=$work/out
# The sample's values, from the table of fuse banks.
sample=$(fuse_bank_values sample | tr '\n' ' ')

# parses NAME SHAPE EXPECTED_KEYS ARGUMENTS...: SHAPE is object or array;
# EXPECTED_KEYS the comma-separated field names in report order.
parses() {
  name=$1
  shape=$2
  keys=$3
  shift 3
  if ! ROOTFS_BASE="$rootfs" "$@" >"$out" 2>"$work/err"; then
    fail "$name: '$*' failed" "$(cat "$work/err")"
    return 0
  fi
  # shellcheck disable=SC2086 # the five values, one argument each
  check_run "$name: '$*' parses as the $shape of $keys" python3 - "$shape" "$keys" "$out" $sample <<'PYTHON'
import json
import sys

shape, keys, path = sys.argv[1], sys.argv[2].split(","), sys.argv[3]
names = ["cpu_id", "reg_id", "hw_variant", "serial_num", "mac_addr"]
sample = dict(zip(names, sys.argv[4:]))
assert len(sample) == 5, f"five sample values, not {sys.argv[4:]!r}"
with open(path, encoding="utf-8") as f:
    # Each object as its raw list of pairs, so a repeated key is seen twice.
    data = json.load(f, object_pairs_hook=lambda pairs: pairs)
if shape == "object":
    assert isinstance(data, list), f"not an object: {data!r}"
    assert [k for k, _ in data] == keys, f"keys {[k for k, _ in data]} != {keys}"
    values = [v for _, v in data]
else:
    assert isinstance(data, list), f"not an array: {data!r}"
    values = data
assert all(isinstance(v, str) for v in values), f"not all strings: {values!r}"
assert values == [sample[k] for k in keys], f"values {values!r}"
PYTHON
}

all=cpu_id,reg_id,hw_variant,serial_num,mac_addr
parses "object" object "$all" "$@" "$tool" --json
parses "array" array "$all" "$@" "$tool" --json --plain
parses "a repeated field" object cpu_id,cpu_id "$@" "$tool" cpu_id cpu_id --json
finish
