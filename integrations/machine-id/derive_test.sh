#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# derive-machine-id, the boot program under that name: every ID release
# 0.1.0 derived (machine_id/testing/derived-0.1.0.txt) again; Python's hmac
# and hashlib (testing/machine_id.py) for chip_uid words and keys of every
# byte value; and, with status 2 and one line, what it refuses.
#
# Usage: derive_test.sh SOURCE_TREE PROGRAM [LAUNCHER...]
set -eu
tree=$1 program=$2
shift 2
. "$tree/testing/kit.sh"
kit_begin derive-machine-id
work=
kit_tmpdir work
# The program does what the name it is run by says.
ln -s "$program" "$work/derive-machine-id"
launcher=$*

python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 32)' >"$work/counting"

# key_file SPEC: the key file a line of the 0.1.0 table names, or nothing
# for the project's key.
key_file() {
  case $1 in
    project) key= ;;
    counting\ *)
      head -c "${1#counting }" "$work/counting" >"$work/key"
      key=$work/key
      ;;
    text\ *)
      # shellcheck disable=SC2059 # \n in the text is a line end
      printf "${1#text }" >"$work/key"
      key=$work/key
      ;;
  esac
}

rows=0
while IFS='|' read -r cpu_id spec want; do
  case $cpu_id in '#'* | '') continue ;; esac
  key_file "$spec"
  # shellcheck disable=SC2086 # the launcher's words, and no key argument for the project's
  check "0.1.0's ID for $cpu_id, key $spec" "$want" "$($launcher "$work/derive-machine-id" "$cpu_id" $key)"
  rows=$((rows + 1))
done <"$tree/machine_id/testing/derived-0.1.0.txt"
check "the 0.1.0 table was read whole" yes "$([ "$rows" -gt 100 ] && printf yes)"

# chip_uid words and cpu_ids, with the project's key and with keys of
# every byte value, against Python.
for word in chip_uid:0123456789ABCDEF chip_uid:5D3B7E162A1F09C4 \
  chip_uid:00000000000000000000000000000001 2a1f09c45d3b7e16; do
  for size in 0 1 64 65 4096; do
    if [ "$size" = 0 ]; then
      key=- set --
    else
      head -c "$size" "$work/counting" >"$work/key-$size"
      key=$work/key-$size
      set -- "$key"
    fi
    # shellcheck disable=SC2086 # the launcher's words
    check "$word, key of $size bytes (0: the project's), as Python derives it" \
      "$(python3 "$tree/testing/machine_id.py" "$key" "$word")" \
      "$($launcher "$work/derive-machine-id" "$word" "$@")"
  done
done

# Refused, with status 2, nothing on standard output and one line.
: >"$work/empty"
head -c 4097 "$work/counting" >"$work/long"
mkfifo "$work/fifo"
for case in "0020481163ABCDEF|" "0020481163abcde|" "0020481163abcdef0|" "|" "chip_uid:|" \
  "chip_uid:0123456789abcdef|" "chip_uid:0000000000000000|" "chip_uid:01234567BADABADA|" \
  "chip_uid:0123456789ABCDEF0|" "0020481163abcdef|$work/empty" "0020481163abcdef|$work/missing" \
  "0020481163abcdef|$work" "0020481163abcdef|$work/long" "0020481163abcdef|$work/fifo"; do
  cpu_id=${case%%|*} key=${case#*|}
  if [ -n "$key" ]; then set -- "$cpu_id" "$key"; else set -- "$cpu_id"; fi
  status=0
  # shellcheck disable=SC2086 # the launcher's words
  out=$($launcher "$work/derive-machine-id" "$@" 2>"$work/err") || status=$?
  check "refuses \"$cpu_id\" key \"${key#"$work/"}\" with status 2 and one line" \
    "2||1" "$status|$out|$(grep -c '^derive-machine-id: ' "$work/err")"
done
status=0
# shellcheck disable=SC2086 # the launcher's words
$launcher "$work/derive-machine-id" 2>"$work/err" || status=$?
check "no argument: status 2 and the usage" "2|derive-machine-id: usage: derive-machine-id CPU_ID|chip_uid:HEX [KEY_FILE]" \
  "$status|$(cat "$work/err")"
finish
