#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS ansible jq
# Ansible's own setup module gathers the installed fact: the five values on
# the sample; on the real boards and the blank and partly read-locked banks only
# the values that are the board's own, so the others are not defined; without
# a fuse file, Ansible's failure text with the tool's diagnostic line instead
# of facts.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin ansible
read_expected
make_banks

fact_dir=$STAGE/etc/ansible/facts.d
export HOME=$WORK ANSIBLE_LOCAL_TEMP=$WORK/tmp ANSIBLE_NOCOLOR=1 ANSIBLE_HOST_KEY_CHECKING=0

# setup ROOT: the ansible_local facts Ansible gathers with ROOTFS_BASE=ROOT,
# from its report "localhost | SUCCESS => {...}"; keys sorted.
setup() {
  ROOTFS_BASE=$1 timeout 120 ansible localhost -c local -m setup \
    -a "filter=ansible_local fact_path=$fact_dir" 2>"$WORK/ansible.err" >"$WORK/ansible.out" || true
  sed '1s/^localhost | SUCCESS => //' "$WORK/ansible.out" | jq -S -c '.ansible_facts.ansible_local'
}

facts=$(setup "$SAMPLE_ROOT")
check "sample: ansible_local.tarn_info holds the five values" \
  "$(jq -S -c '{tarn_info: .}' <<<"$sample_json")" "$facts"
echo "    $facts"

for name in digi-cc6 digi-cc8mmini blank one-word; do
  bank "$name"
  facts=$(setup "$root")
  check "$name: ansible_local.tarn_info holds only the board's own values" \
    "$(ROOTFS_BASE=$root tarn-info --json | jq -S -c --arg own "$own" \
      '{tarn_info: with_entries(select(.key as $k | $own | split(" ") | index($k)))}')" "$facts"
  echo "    $facts"
done

make_imx8mp_root "$WORK/imx8mp-kernel"
facts=$(setup "$WORK/imx8mp-kernel")
check "i.MX8MP with the kernel's serial_number: ansible_local.tarn_info holds chip_uid and the cell's MAC" \
  "{\"tarn_info\":{\"chip_uid\":\"$imx8mp_uid\",\"mac_addr\":\"$imx8mp_mac\"}}" "$facts"
echo "    $facts"

facts=$(setup "$MISSING_ROOT")
check "missing file: ansible_local.tarn_info is Ansible's failure text with the tool's diagnostic and the driver's line" \
  "$(jq -c -n --arg s "Failure executing fact script ($fact_dir/tarn_info.fact), rc: 1, err: $(missing_lines tarn_info.fact)
" '{tarn_info: $s}')" "$facts"
echo "    $facts"
check_contains "missing file: Ansible warns about the fact script" \
  "Failure executing fact script" "$(tr -s ' \n' ' ' <"$WORK/ansible.err")"

finish
