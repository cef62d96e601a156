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
rootfs="$source_dir/examples/rootfs"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# check SHAPE EXPECTED_KEYS ARGUMENTS...: SHAPE is object or array;
# EXPECTED_KEYS the comma-separated field names in report order.
check() {
  shape=$1
  keys=$2
  shift 2
  if ! ROOTFS_BASE="$rootfs" "$@" >"$out"; then
    echo "json_layouts_parse: '$*' failed" >&2
    return 1
  fi
  if ! python3 - "$shape" "$keys" "$out" <<'PYTHON'
import json
import sys

shape, keys, path = sys.argv[1], sys.argv[2].split(","), sys.argv[3]
sample = {
    "cpu_id": "2a1f09c45d3b7e16",
    "reg_id": "000013a78e2f4c51",
    "hw_variant": "0258",
    "serial_num": "0020481163",
    "mac_addr": "00:04:9f:07:b2:e1",
}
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
  then
    echo "json_layouts_parse: '$*' printed:" >&2
    cat "$out" >&2
    return 1
  fi
}

all=cpu_id,reg_id,hw_variant,serial_num,mac_addr
check object "$all" "$@" "$tool" --json
check array "$all" "$@" "$tool" --json --plain
check object cpu_id,cpu_id "$@" "$tool" cpu_id cpu_id --json
echo "json_layouts_parse: 3 layouts parse"
