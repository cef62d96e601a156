#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS prometheus-node-exporter promtool curl
# Debian's node exporter, on 127.0.0.1 with only the textfile collector,
# serves the metric the installed script writes; promtool accepts the file; a
# failed read replaces the served identity with tarn_info_read_success 0 and
# its reason. On the real boards and the blank bank only the board's own
# values are labels; values that are not in the tool's form (a stand-in
# prints a quote and a backslash) get no label. On a read-only /etc and
# /var/lib the installed link in the exporter's folder leads it to the
# metric the unit's command writes under /run.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin prometheus
read_expected
make_banks

script=$STAGE/usr/lib/tarn-info/prometheus-textfile
dir=$WORK/textfile
mkdir -p "$dir"

port=$(free_port)
timeout 120 prometheus-node-exporter --web.listen-address="127.0.0.1:$port" \
  --collector.disable-defaults --collector.textfile --collector.textfile.directory="$dir" \
  >"$WORK/exporter.log" 2>&1 &
exporter=$!
stop_exporter() { kill "$exporter" 2>/dev/null || true; wait "$exporter" 2>/dev/null || true; }
kit_cleanup stop_exporter
scrape() { curl -fsS --max-time 10 "http://127.0.0.1:$port/metrics"; }
if ! wait_for 20 scrape; then
  fail "node exporter did not start" "$(cat "$WORK/exporter.log")"
  finish
  exit
fi

rc=0
ROOTFS_BASE=$SAMPLE_ROOT "$script" "$dir" || rc=$?
check "sample: the script succeeds" 0 "$rc"
rc=0
out=$(promtool check metrics <"$dir/tarn_info.prom" 2>&1) || rc=$?
check "sample: promtool check metrics accepts the file" "0:" "$rc:$out"
metrics=$(scrape)
# The exporter sorts the labels by name.
check_contains "sample: the exporter serves tarn_info with the sample's labels" \
  "tarn_info{cpu_id=\"$cpu_id\",hw_variant=\"$hw_variant\",mac_addr=\"$mac_addr\",reg_id=\"$reg_id\",serial_num=\"$serial_num\"} 1" "$metrics"
check_contains "sample: node_textfile_scrape_error 0" $'\nnode_textfile_scrape_error 0\n' "$metrics"
check_contains "sample: tarn_info_read_success 1" $'\ntarn_info_read_success 1\n' "$metrics"$'\n'
grep -E '^(# [A-Z]+ )?(tarn_info|node_textfile_scrape_error)' <<<"$metrics" | sed 's/^/    /' || true

# A failed read (here: no fuse file) must not leave the earlier identity
# published: the exporter serves the failure and its reason instead.
rc=0
out=$(ROOTFS_BASE=$MISSING_ROOT "$script" "$dir" 2>&1) || rc=$?
check "missing file: the script fails with the tool's diagnostic and the driver's line" \
  "1:$(missing_lines prometheus-textfile)" "$rc:$out"
rc=0
out=$(promtool check metrics <"$dir/tarn_info.prom" 2>&1) || rc=$?
check "missing file: promtool check metrics accepts the file" "0:" "$rc:$out"
metrics=$(scrape)
check_lacks "missing file: the exporter no longer serves the earlier identity" "tarn_info{" "$metrics"
check_contains "missing file: the exporter serves the failed read and why" \
  $'\ntarn_info_read_success{reason="no_fuse_file"} 0\n' "$metrics"$'\n'
check_contains "missing file: node_textfile_scrape_error 0" $'\nnode_textfile_scrape_error 0\n' "$metrics"
grep -E '^(# [A-Z]+ )?(tarn_info|node_textfile_scrape_error)' <<<"$metrics" | sed 's/^/    /' || true

# serve NAME WANT: the exporter serves WANT from the script's file on NAME.
serve() {
  local out rc=0
  out=$(promtool check metrics <"$dir/tarn_info.prom" 2>&1) || rc=$?
  check "$1: promtool check metrics accepts the file" "0:" "$rc:$out"
  metrics=$(scrape)
  check_contains "$1: the exporter serves $2" $'\n'"$2"$'\n' "$metrics"$'\n'
  check_contains "$1: node_textfile_scrape_error 0" $'\nnode_textfile_scrape_error 0\n' "$metrics"
  printf '    %s\n' "$(grep '^tarn_info' <<<"$metrics" || true)"
}
for name in digi-cc8mmini digi-cc6 blank; do
  bank "$name"
  rc=0
  ROOTFS_BASE=$root "$script" "$dir" 2>/dev/null || rc=$?
  check "$name: the script succeeds" 0 "$rc"
  # The exporter sorts the labels by name.
  labels=
  for field in $(printf '%s\n' "${fields[@]}" | sort); do
    if is_own "$field"; then labels+=",$field=\"${value[$field]}\""; fi
  done
  [[ -z $labels ]] || labels="{${labels#,}}"
  serve "$name" "tarn_info$labels 1"
done
# An i.MX8M Plus with the kernel's ID of the chip and its MAC cell.
make_imx8mp_root "$WORK/imx8mp-kernel"
rc=0
ROOTFS_BASE=$WORK/imx8mp-kernel "$script" "$dir" 2>/dev/null || rc=$?
check "i.MX8MP with the kernel's serial_number: the script succeeds" 0 "$rc"
serve "i.MX8MP with the kernel's serial_number" "tarn_info{chip_uid=\"$imx8mp_uid\",mac_addr=\"$imx8mp_mac\"} 1"

# Values not in the tool's form.
mkdir -p "$WORK/odd"
cat >"$WORK/odd/tarn-info" <<'SH'
#!/bin/sh
printf '%s\n' 'a"b' 'c\d' '\"' 'e\\nf' '0:1:2:3:4:5'
SH
chmod 755 "$WORK/odd/tarn-info"
rc=0
with_tool "$WORK/odd/tarn-info" "$script" "$dir" 2>/dev/null || rc=$?
check "quote and backslash: the script succeeds" 0 "$rc"
serve "quote and backslash" "tarn_info 1"

# The read-only layout: /etc and /var/lib read-only, /var/lib's exporter
# folder as the package installs it (tarn_info.prom a link to
# /run/tarn-info/tarn_info.prom), /run a fresh tmpfs with the folder the
# unit's RuntimeDirectory= makes. The unit's command writes under /run; the
# exporter, reading the folder under /var/lib, follows the link; the
# script's default folder is written through the link.
ro_port=$(free_port)
unit_command=$(sed -n 's/^ExecStart="@*\([^"]*\)" \(.*\)$/\1 \2/p' \
  "$STAGE/usr/lib/systemd/system/tarn-info-textfile.service")
check "the unit writes to /run/tarn-info" "/usr/lib/tarn-info/prometheus-textfile /run/tarn-info" "$unit_command"
# shellcheck disable=SC2016 # expanded by the inner shell
result=$(ROOTFS_BASE=$SAMPLE_ROOT unshare --mount --propagation private bash -c '
  set -e
  stage=$1 port=$2 work=$3
  mkdir -p /var/lib/prometheus/node-exporter
  mount -t tmpfs tarn-run /run && mkdir -m 755 /run/tarn-info
  for folder in /etc /var/lib; do
    mount --bind "$folder" "$folder" && mount -o remount,bind,ro "$folder"
  done
  exporter_folder=/var/lib/prometheus/node-exporter
  mount --bind "$stage$exporter_folder" "$exporter_folder" && mount -o remount,bind,ro "$exporter_folder"
  timeout 60 prometheus-node-exporter --web.listen-address="127.0.0.1:$port"     --collector.disable-defaults --collector.textfile     --collector.textfile.directory=/var/lib/prometheus/node-exporter >"$work/ro-exporter.log" 2>&1 &
  exporter=$!
  trap "kill $exporter 2>/dev/null || true" EXIT
  scrape() { curl -fsS --max-time 10 "http://127.0.0.1:$port/metrics"; }
  for _ in $(seq 100); do scrape >/dev/null 2>&1 && break; sleep 0.1; done
  /usr/lib/tarn-info/prometheus-textfile /run/tarn-info
  printf "unit: %s
" "$(scrape | grep -e "^tarn_info" -e "^node_textfile_scrape_error" | tr "
" " ")"
  ROOTFS_BASE=/nowhere /usr/lib/tarn-info/prometheus-textfile 2>/dev/null || true
  printf "default folder, failed read: %s
" "$(scrape | grep -e "^tarn_info" -e "^node_textfile_scrape_error" | tr "
" " ")"
  printf "link: %s
" "$(readlink /var/lib/prometheus/node-exporter/tarn_info.prom)"
  printf "/run/tarn-info: %s
" "$(ls -A /run/tarn-info | tr "
" " ")"
  ' ro "$STAGE" "$ro_port" "$WORK" 2>&1) || true
check "read-only root: the exporter follows the link to the metric the unit wrote under /run; a failed read through the link replaces it" \
  "unit: node_textfile_scrape_error 0 tarn_info{cpu_id=\"$cpu_id\",hw_variant=\"$hw_variant\",mac_addr=\"$mac_addr\",reg_id=\"$reg_id\",serial_num=\"$serial_num\"} 1 tarn_info_read_success 1 
default folder, failed read: node_textfile_scrape_error 0 tarn_info_read_success{reason=\"no_fuse_file\"} 0 
link: /run/tarn-info/tarn_info.prom
/run/tarn-info: tarn_info.prom " "$result"

finish
