#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Turns a fuse image into the register block of an i.MX6/7 OCOTP
# controller: the control register HW_OCOTP_CTRL at 0 (CTRL, default 0: not
# busy, no error), fuse word i at 0x400 + 0x10 * i, the block zero-filled to
# SIZE bytes. The driver reads the fuse words from there, so a block placed
# in RAM stands in for the controller that QEMU does not emulate. RAM keeps
# what the driver writes to the CTRL_CLR register at 8, so a flag set in
# CTRL stays set.
#
# Usage: fuse-registers.sh IMAGE SIZE OUT [CTRL]
set -eu
image=$1 size=$2 out=$3 ctrl=${4:-0}
{
  # CTRL little-endian, then zeros up to the first fuse word.
  ctrl=$(printf '%08x' "$((ctrl))")
  echo "$ctrl" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'
  head -c 1020 /dev/zero | xxd -p
  # One word a line, then the 12 bytes up to the next word's register.
  xxd -p -c 4 "$image" | sed 's/$/000000000000000000000000/'
} | xxd -r -p >"$out"
truncate -s "$((size))" "$out"
