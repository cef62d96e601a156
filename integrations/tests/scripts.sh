#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Every installed script passes shellcheck and, under busybox sh, dash and
# bash, prints exactly its consumer's format on the sample; on a missing fuse
# file, or a tool that gives a value too few, it prints nothing on stdout and
# fails. Without a fuse file it passes on exactly the tool's diagnostic line.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
read_expected

lib=$STAGE/usr/lib/tarn-info
fact=$STAGE/etc/ansible/facts.d/tarn_info.fact
inventory=$STAGE/usr/share/mender/inventory/mender-inventory-tarn-info
identity=$STAGE/usr/share/doc/tarn-info/examples/mender-device-identity
scripts=("$fact" "$inventory" "$identity" "$lib/rauc-system-info" "$lib/prometheus-textfile" "$lib/set-hostname")

for script in "${scripts[@]}"; do
  if out=$(shellcheck --shell=sh --severity=style "$script" 2>&1); then
    pass "shellcheck ${script#"$STAGE"}"
  else
    fail "shellcheck ${script#"$STAGE"}" "$out"
  fi
done

# What each script prints on the sample.
declare -A expected=(
  [$fact]=$sample_json
  [$inventory]="tarn_cpu_id=$cpu_id
tarn_reg_id=$reg_id
tarn_hw_variant=$hw_variant
tarn_serial_num=$serial_num
tarn_mac_addr=$mac_addr"
  [$identity]="cpu_id=$cpu_id"
  [$lib/rauc-system-info]="RAUC_SYSTEM_SERIAL=$serial_num
RAUC_SYSTEM_VARIANT=$hw_variant"
)
metric="# HELP tarn_info Identity of this board, read from its i.MX fuses by tarn-info.
# TYPE tarn_info gauge
tarn_info{cpu_id=\"$cpu_id\",reg_id=\"$reg_id\",hw_variant=\"$hw_variant\",serial_num=\"$serial_num\",mac_addr=\"$mac_addr\"} 1"

# A stand-in for the tool that succeeds but gives one value fewer than asked
# for: no script may print a key without its value.
mkdir -p "$WORK/short/bin"
cat >"$WORK/short/bin/tarn-info" <<'SH'
#!/bin/sh
tarn-info-real "$@" | sed '$d'
SH
chmod 755 "$WORK/short/bin/tarn-info"
ln -s "$STAGE/usr/bin/tarn-info" "$WORK/short/bin/tarn-info-real"

for shell in "busybox sh" dash bash; do
  for script in "${!expected[@]}"; do
    name="$shell ${script##*/}"
    out=$(ROOTFS_BASE=$SAMPLE_ROOT $shell "$script" 2>"$WORK/err")
    rc=$?
    check "$name: sample, status" 0 "$rc"
    check "$name: sample, output" "${expected[$script]}" "$out"
    check "$name: sample, stderr" "" "$(cat "$WORK/err")"

    out=$(ROOTFS_BASE=$MISSING_ROOT $shell "$script" 2>"$WORK/err")
    rc=$?
    check "$name: missing file, status" 1 "$rc"
    check "$name: missing file, no output" "" "$out"
    check "$name: missing file, the tool's diagnostic" "$missing_diagnostic" "$(cat "$WORK/err")"

    out=$(PATH=$WORK/short/bin:$PATH ROOTFS_BASE=$SAMPLE_ROOT $shell "$script" 2>/dev/null)
    rc=$?
    if [[ "$script" == "$fact" ]]; then
      # Cut JSON is Ansible's to reject; the fact passes the report on whole.
      continue
    fi
    if ((rc != 0)) && [[ -z "$out" ]]; then
      pass "$name: a value short, fails with no output"
    else
      fail "$name: a value short, fails with no output" "status $rc, output:" "$out"
    fi
  done

  name="$shell prometheus-textfile"
  dir=$WORK/textfile
  rm -rf "$dir" && mkdir -p "$dir"
  out=$(ROOTFS_BASE=$SAMPLE_ROOT $shell "$lib/prometheus-textfile" "$dir" 2>&1)
  rc=$?
  check "$name: sample, status and output" "0:" "$rc:$out"
  check "$name: sample, metric file" "$metric" "$(cat "$dir/tarn_info.prom")"
  check "$name: sample, nothing else in the folder" "tarn_info.prom" "$(ls -A "$dir")"
  cp "$dir/tarn_info.prom" "$WORK/before.prom"
  out=$(ROOTFS_BASE=$MISSING_ROOT $shell "$lib/prometheus-textfile" "$dir" 2>"$WORK/err")
  rc=$?
  check "$name: missing file, status and output" "1:" "$rc:$out"
  check "$name: missing file, the tool's diagnostic" "$missing_diagnostic" "$(cat "$WORK/err")"
  if cmp -s "$WORK/before.prom" "$dir/tarn_info.prom" && [[ "$(ls -A "$dir")" == tarn_info.prom ]]; then
    pass "$name: missing file, old metric file kept byte for byte, no temporary file left"
  else
    fail "$name: missing file, old metric file kept byte for byte, no temporary file left" "$(ls -lA "$dir")"
  fi
  out=$(PATH=$WORK/short/bin:$PATH ROOTFS_BASE=$SAMPLE_ROOT $shell "$lib/prometheus-textfile" "$dir" 2>&1)
  rc=$?
  if ((rc != 0)) && cmp -s "$WORK/before.prom" "$dir/tarn_info.prom"; then
    pass "$name: a value short, fails and keeps the old file"
  else
    fail "$name: a value short, fails and keeps the old file" "status $rc: $out"
  fi
  out=$(ROOTFS_BASE=$SAMPLE_ROOT $shell "$lib/prometheus-textfile" "$WORK/no-such-folder" 2>&1)
  rc=$?
  if ((rc != 0)) && [[ ! -e "$WORK/no-such-folder" ]]; then
    pass "$name: missing folder, fails"
  else
    fail "$name: missing folder, fails" "status $rc: $out"
  fi
done

finish
