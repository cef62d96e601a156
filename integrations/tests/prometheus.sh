#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Debian's node exporter, on 127.0.0.1 with only the textfile collector,
# serves the metric the installed script writes; promtool accepts the file; a
# failed run leaves the served file as it was. On the real boards and the
# blank bank only the board's own values are labels; values that are not in
# the tool's form (a stand-in prints a quote and a backslash) get no label.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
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
trap 'kill "$exporter" 2>/dev/null; wait "$exporter" 2>/dev/null' EXIT
scrape() { curl -fsS --max-time 10 "http://127.0.0.1:$port/metrics"; }
if ! wait_for 20 scrape; then
  fail "node exporter did not start" "$(cat "$WORK/exporter.log")"
  finish
  exit
fi

ROOTFS_BASE=$SAMPLE_ROOT "$script" "$dir"
check "sample: the script succeeds" 0 $?
out=$(promtool check metrics <"$dir/tarn_info.prom" 2>&1)
check "sample: promtool check metrics accepts the file" "0:" "$?:$out"
metrics=$(scrape)
# The exporter sorts the labels by name.
check_contains "sample: the exporter serves tarn_info with the sample's labels" \
  "tarn_info{cpu_id=\"$cpu_id\",hw_variant=\"$hw_variant\",mac_addr=\"$mac_addr\",reg_id=\"$reg_id\",serial_num=\"$serial_num\"} 1" "$metrics"
check_contains "sample: node_textfile_scrape_error 0" $'\nnode_textfile_scrape_error 0\n' "$metrics"
grep -E '^(# [A-Z]+ )?(tarn_info|node_textfile_scrape_error)' <<<"$metrics" | sed 's/^/    /'

cp "$dir/tarn_info.prom" "$WORK/before.prom"
out=$(ROOTFS_BASE=$MISSING_ROOT "$script" "$dir" 2>&1)
check "missing file: the script fails with the tool's diagnostic" "1:$missing_diagnostic" "$?:$out"
if cmp "$WORK/before.prom" "$dir/tarn_info.prom"; then
  pass "missing file: the previous file is unchanged, byte for byte"
else
  fail "missing file: the previous file is unchanged, byte for byte"
fi
metrics=$(scrape)
check_contains "missing file: the exporter still serves the previous metric" \
  "tarn_info{cpu_id=\"$cpu_id\",hw_variant=\"$hw_variant\"" "$metrics"
check_contains "missing file: node_textfile_scrape_error 0" $'\nnode_textfile_scrape_error 0\n' "$metrics"

# serve NAME WANT: the exporter serves WANT from the script's file on NAME.
serve() {
  local out
  out=$(promtool check metrics <"$dir/tarn_info.prom" 2>&1)
  check "$1: promtool check metrics accepts the file" "0:" "$?:$out"
  metrics=$(scrape)
  check_contains "$1: the exporter serves $2" $'\n'"$2"$'\n' "$metrics"$'\n'
  check_contains "$1: node_textfile_scrape_error 0" $'\nnode_textfile_scrape_error 0\n' "$metrics"
  printf '    %s\n' "$(grep '^tarn_info' <<<"$metrics")"
}
for name in digi-cc8mmini digi-cc6 blank; do
  bank "$name"
  ROOTFS_BASE=$root "$script" "$dir" 2>/dev/null
  check "$name: the script succeeds" 0 $?
  # The exporter sorts the labels by name.
  labels=
  for field in $(printf '%s\n' "${fields[@]}" | sort); do
    if is_own "$field"; then labels+=",$field=\"${value[$field]}\""; fi
  done
  [[ -z $labels ]] || labels="{${labels#,}}"
  serve "$name" "tarn_info$labels 1"
done

# Values not in the tool's form.
mkdir -p "$WORK/odd"
cat >"$WORK/odd/tarn-info" <<'SH'
#!/bin/sh
printf '%s\n' 'a"b' 'c\d' '\"' 'e\\nf' '0:1:2:3:4:5'
SH
chmod 755 "$WORK/odd/tarn-info"
PATH=$WORK/odd:$PATH "$script" "$dir" 2>/dev/null
check "quote and backslash: the script succeeds" 0 $?
serve "quote and backslash" "tarn_info 1"

finish
