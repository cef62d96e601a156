#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# derive-machine-id against Python's hmac and hashlib, under every shell the
# scripts support: the project's key and site keys of the sizes around
# SHA-256's 64-byte block (a longer key is hashed first), with every byte
# value in them, NUL and a line end included; and what it refuses.
#
# Usage: derive_test.sh SOURCE_TREE
set -eu
tree=$1
. "$tree/testing/kit.sh"
kit_begin derive-machine-id
work=
kit_tmpdir work
script=$tree/integrations/machine-id/derive-machine-id

# The keys: name and how many bytes of a fixed byte sequence that runs
# through every value 0 to 255.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 2)' >"$work/bytes"
for size in 1 32 63 64 65 200; do
  head -c "$size" "$work/bytes" >"$work/key-$size"
done
printf 'site secret\n' >"$work/key-text"
cpu_ids="0020481163abcdef e31698d70f0a89d4 badabadabadabada"
keys="project 1 32 63 64 65 200 text"

# The documented derivation in Python (testing/machine_id.py), once for every
# cpu_id and key: lines CPU_ID KEY ID.
set --
for cpu_id in $cpu_ids; do
  for key in $keys; do
    if [ "$key" = project ]; then set -- "$@" - "$cpu_id"; else set -- "$@" "$work/key-$key" "$cpu_id"; fi
  done
done
python3 "$tree/testing/machine_id.py" "$@" >"$work/ids"
for cpu_id in $cpu_ids; do
  for key in $keys; do printf '%s %s\n' "$cpu_id" "$key"; done
done | paste -d' ' - "$work/ids" >"$work/expected"

shells="sh dash bash busybox-sh"
for shell in $shells; do
  case $shell in
    busybox-sh) run="busybox sh" ;;
    *) run=$shell ;;
  esac
  while read -r cpu_id key want; do
    if [ "$key" = project ]; then
      check "$shell: $cpu_id, the project's key" "$want" "$($run "$script" "$cpu_id")"
    else
      check "$shell: $cpu_id, a key of $key bytes" "$want" "$($run "$script" "$cpu_id" "$work/key-$key")"
    fi
  done <"$work/expected"
  # Refused, with status 2 and a line.
  : >"$work/empty"
  for case in "0020481163ABCDEF|" "0020481163abcde|" "0020481163abcdef0|" "|" \
    "0020481163abcdef|$work/empty" "0020481163abcdef|$work/missing" "0020481163abcdef|$work"; do
    cpu_id=${case%%|*} key=${case#*|}
    if [ -n "$key" ]; then
      set -- "$cpu_id" "$key"
    else
      set -- "$cpu_id"
    fi
    status=0
    out=$($run "$script" "$@" 2>"$work/err") || status=$?
    check "$shell: refuses cpu_id \"$cpu_id\" key \"${key#"$work/"}\" with status 2 and one line" \
      "2||1" "$status|$out|$(grep -c '^derive-machine-id: ' "$work/err")"
  done
done
finish
