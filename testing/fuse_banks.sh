# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The fuse banks of testing/fuse-banks.txt for shell tests (POSIX sh, also
# BusyBox; needs awk and od). Source it, then:
#   fuse_banks_at ROOT             the tree whose table is read
#   fuse_bank_make NAME FILE       writes bank NAME's 256 bytes to FILE
#   fuse_bank_values NAME          its five values, one a line, in the order
#                                  cpu_id reg_id hw_variant serial_num mac_addr
#   fuse_bank_report NAME          tarn-info's report of it ("cpu_id: ...")
#   fuse_bank_own NAME SOC_ID      the fields the integrations take for the
#                                  board's own where soc_id reads SOC_ID ("-":
#                                  no soc_id file), a line, space-separated
#   fuse_bank_names                every bank's name, one a line
# Each fails (status 1, the reason on stderr) for a name the table lacks.

fuse_banks_root=.

fuse_banks_at() {
  fuse_banks_root=$1
}

# fuse_banks_awk ARGS...: the table's reader.
fuse_banks_awk() {
  TARN_BANKS_ROOT=$fuse_banks_root awk "$@" -f "$fuse_banks_root/testing/fuse_banks.awk" \
    "$fuse_banks_root/testing/fuse-banks.txt"
}

fuse_bank_make() {
  fuse_banks_escapes=$(fuse_banks_awk -v mode=bytes -v bank="$1") || return 1
  # shellcheck disable=SC2059 # the escapes are the format: one \ooo a byte
  printf "$fuse_banks_escapes" >"$2"
}

fuse_bank_values() {
  fuse_banks_awk -v mode=values -v bank="$1"
}

fuse_bank_report() {
  fuse_banks_awk -v mode=report -v bank="$1"
}

fuse_bank_own() {
  fuse_banks_awk -v mode=own -v bank="$1" -v soc="$2"
}

fuse_bank_names() {
  fuse_banks_awk -v mode=names
}
