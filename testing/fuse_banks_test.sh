#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The shell reader of testing/fuse-banks.txt against the real tool: every
# bank it makes, tarn-info reads back as the table says, in every layout the
# table's values give; the own lines name banks of the table; faulty names
# and tables are refused.
# Usage: fuse_banks_test.sh TARN_INFO SOURCE_DIR [LAUNCHER WORD...]
set -eu
tool=$1
root=$2
shift 2
# shellcheck source=testing/kit.sh
. "$root/testing/kit.sh"
# shellcheck source=testing/fuse_banks.sh
. "$root/testing/fuse_banks.sh"
kit_begin fuse_banks_test
fuse_banks_at "$root"
work= && kit_tmpdir work

phase "every bank, read back by tarn-info"
names=$(fuse_bank_names)
check_contains "the table has the sample" "sample" "$names"
for bank in $names; do
  fuse_bank_make "$bank" "$work/$bank.bin"
  check "$bank: 256 bytes" 256 "$(wc -c <"$work/$bank.bin" | tr -d ' ')"
  check "$bank: the report" "$(fuse_bank_report "$bank")" "$("$@" "$tool" --nvmem "$work/$bank.bin")"
  check "$bank: the values" "$(fuse_bank_values "$bank")" "$("$@" "$tool" --plain --nvmem "$work/$bank.bin")"
done
check "a bank made from another one starts from its bytes" \
  "$(od -An -v -tx1 -j 0 -N 8 "$work/sample.bin")" "$(od -An -v -tx1 -j 0 -N 8 "$work/sample-one-word-locked.bin")"
check "read-locked words read 0xBADABADA" " da ba da ba" "$(od -An -v -tx1 -j 8 -N 4 "$work/sample-one-word-locked.bin")"
check_run "the sample bank is the sample's file" cmp "$work/sample.bin" "$root/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem"

phase "own lines"
grep '^own|' "$root/testing/fuse-banks.txt" | while IFS='|' read -r _ bank soc fields; do
  # The reader refuses a line whose bank the table lacks.
  check "own $bank '$soc': a bank of the table, the fields as the reader gives them" "$fields" \
    "$(fuse_bank_own "$bank" "$soc")"
done

phase "what the reader refuses"
check_status "a bank the table lacks" 1 fuse_bank_make no-such-bank "$work/none.bin"
check_status "own fields for a soc_id the table lacks" 1 fuse_bank_own sample i.MX9
mkdir -p "$work/tree/testing"
cp "$root/testing/fuse_banks.awk" "$work/tree/testing/"
for faulty in "bank|short|fill 00|0|0|0|0" "bank|odd|fill 0|0|0|0|0|0" "bank|past|fill 00 ff=0000|0|0|0|0|0" \
  "bank|word|fill 00 burn|0|0|0|0|0" "bank|missing|file no-such-file|0|0|0|0|0"; do
  name=$(printf '%s' "$faulty" | cut -d'|' -f2)
  printf '%s\n' "$faulty" >"$work/tree/testing/fuse-banks.txt"
  fuse_banks_at "$work/tree"
  check_status "a faulty line is refused: $faulty" 1 fuse_bank_make "$name" "$work/faulty.bin"
done
finish
