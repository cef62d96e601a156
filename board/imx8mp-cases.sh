#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Usage: imx8mp-cases.sh OUT
#
# What the i.MX8M Plus test asks of the installed tool and integrations, run
# once on the emulated board (ROOTFS_BASE unset: the kernel's own files) and
# once on the build host on a copy of the board's files (ROOTFS_BASE set):
# each case's standard output, standard error and exit status go to
# OUT/CASE.out, OUT/CASE.err and OUT/CASE.status, so both runs compare byte
# for byte. Needs root (the host name case sets the host name: run it in a
# UTS namespace of its own off the board).
set -u
out=$1
lib=/usr/lib/tarn-info
mkdir -p "$out"

# run CASE COMMAND...: one case.
run() {
  name=$1
  shift
  "$@" >"$out/$name.out" 2>"$out/$name.err"
  echo "$?" >"$out/$name.status"
}

# The rule's verdicts: which values are the board's own, chip_uid and
# where mac_addr came from.
rule() {
  # shellcheck source-path=SCRIPTDIR/.. source=integrations/common/values.sh
  . "$lib/values.sh"
  tarn_read cpu_id reg_id hw_variant serial_num mac_addr chip_uid || return
  tarn_own_fields cpu_id reg_id hw_variant serial_num mac_addr chip_uid
  printf 'own=%s\nchip_uid=%s\nmac_addr=%s from %s\n' "$tarn_fields" "$tarn_chip_uid" "$tarn_mac_addr" \
    "$tarn_mac_source"
}

metric() {
  rm -rf "$out/textfile"
  mkdir -p "$out/textfile"
  "$lib/prometheus-textfile" "$out/textfile" || return
  cat "$out/textfile/tarn_info.prom"
}

host_name() {
  hostname localhost || return
  "$lib/set-hostname" || return
  uname -n
}

# The machine ID derived from the chip's ID, where the rule takes one.
machine_id() {
  uid=$(sed -n 's/^chip_uid=//p' "$out/rule.out")
  case " $(sed -n 's/^own=//p' "$out/rule.out") " in
    *" chip_uid "*) "$lib/derive-machine-id" "chip_uid:$uid" ;;
    *) echo "no chip_uid of the board's own" ;;
  esac
}

run fields tarn-info --plain
run json tarn-info --json
run rule rule
run metric metric
run identity /usr/share/tarn-info/mender-device-identity
run fact /etc/ansible/facts.d/tarn_info.fact
run hostname host_name
run machine-id machine_id
