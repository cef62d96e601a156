#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What the shipped alert rules cost a Prometheus server as the fleet grows:
# for each fleet size, an hour and a quarter of one-minute scrapes of that
# many boards (bench/fleet-series.py: tarn_info, up, tarn_info_read_success,
# with duplicates, blank banks and a swap) is backfilled with promtool tsdb
# create-blocks-from openmetrics, Debian's prometheus is started on the
# blocks with the rules evaluated every 10 s (the group's interval is the one
# line changed), and the bench reads
# the rule group's evaluation time (median of 6 evaluations, from
# /api/v1/rules), the process's peak and current resident memory and the Go
# heap in use. It checks that the rules found what was planted (pending
# alerts of each kind), prints a Markdown table and whether the goal holds:
# the cost per board at the largest size at most twice that at the smallest.
#
# Usage: bash bench/fleet-rules.sh [BOARDS...]   (default 1000 10000 100000)
# Exit status: 0 goal met; 3 missed; 1 the bench could not run or the rules
# found something else than was planted. Needs about 3 GB in $TMPDIR for
# 100000 boards (removed as it goes) and 5 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

sh scripts/install-deps.sh prometheus curl jq python3

# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin fleet-rules
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 100000)
work=
kit_tmpdir work
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The shipped group runs once a minute; here every 10 s, so 6 evaluations
# take a minute. Nothing else in the copy differs.
sed 's/^\( *\)interval: 1m$/\1interval: 10s/' integrations/prometheus/tarn-info.rules.yml >"$work/rules.yml"
[ "$(diff integrations/prometheus/tarn-info.rules.yml "$work/rules.yml" | grep -c '^[<>]')" -eq 2 ] ||
  die "the rules' group interval is not the one line \"interval: 1m\""
cat >"$work/prometheus.yml" <<EOF
rule_files: ["$work/rules.yml"]
EOF
# server_api PATH: the answer of the Prometheus server measured.
server_api() { sh "$repo/testing/prometheus_api.sh" "127.0.0.1:$port" 60 "$1"; }

server=
stop_server() {
  [ -n "$server" ] || return 0
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
}
kit_cleanup stop_server

# measure TSDB: starts Prometheus on TSDB, waits for 6 evaluations of the
# rules and sets eval_ms (median), hwm_kib, rss_kib, heap_mib, alerts.
measure() {
  prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$1" \
    --storage.tsdb.retention.time=10y --web.listen-address="127.0.0.1:$port" >"$work/prometheus.log" 2>&1 &
  server=$!
  local times=() last='' seen deadline=$((SECONDS + 300))
  while ((${#times[@]} < 6)); do
    ((SECONDS < deadline)) || die "the rules were not evaluated 6 times in 300 s: $(tail -n 5 "$work/prometheus.log")"
    sleep 1
    seen=$(server_api rules 2>/dev/null | jq -r '.data.groups[0] | "\(.lastEvaluation) \(.evaluationTime)"') || continue
    case $seen in "0001-01-01"* | "$last" | "") continue ;; esac
    last=$seen
    times+=("${seen#* }")
  done
  eval_ms=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { printf "%.1f", (t[3] + t[4]) / 2 * 1000 }')
  hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server/status")
  rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$server/status")
  heap_mib=$(curl -fsS "http://127.0.0.1:$port/metrics" | awk '/^go_memstats_heap_inuse_bytes / { printf "%.1f", $2 / 1048576 }')
  server_api alerts >"$work/alerts.json"
  alerts=$(jq -r '[.data.alerts[].labels.alertname] | group_by(.) | map("\(.[0])=\(length)") | join(" ")' "$work/alerts.json")
  stop_server
}

phase "an empty server with the rules"
measure "$work/empty"
base_kib=$rss_kib
printf 'empty: %s ms, peak %s KiB, now %s KiB, heap %s MiB\n' "$eval_ms" "$hwm_kib" "$rss_kib" "$heap_mib"

rows=()
first_eval='' first_mem=''
for boards in "${sizes[@]}"; do
  phase "$boards boards"
  now=$(date +%s)
  # Up to 10 minutes ahead, so the latest scrapes are still fresh when the
  # server evaluates the rules after the backfill.
  python3 bench/fleet-series.py "$boards" $((now - 3900)) $((now + 600)) 60 >"$work/series.om" 2>"$work/planted"
  promtool tsdb create-blocks-from openmetrics "$work/series.om" "$work/tsdb-$boards" >"$work/backfill.log"
  rm -f "$work/series.om"
  measure "$work/tsdb-$boards"
  rm -rf "$work/tsdb-$boards"
  planted=$(tr ' ' '\n' <"$work/planted" | sort | tr '\n' ' ')
  found=$(tr ' ' '\n' <<<"$alerts" | sort | tr '\n' ' ')
  check "$boards boards: the rules raise exactly the planted alerts (pending or firing)" "$planted" "$found"
  [ "$planted" = "$found" ] ||
    jq -c '.data.alerts[] | select(.labels.field and ((.labels[.labels.field] // "") == "" or .value != "2e+00")) | [.labels, .value]' \
      "$work/alerts.json" | head -n 5
  above_kib=$((rss_kib - base_kib))
  per_board_us=$(awk -v t="$eval_ms" -v n="$boards" 'BEGIN { printf "%.2f", t * 1000 / n }')
  per_board_kib=$(awk -v m="$above_kib" -v n="$boards" 'BEGIN { printf "%.2f", m / n }')
  [ -n "$first_eval" ] || { first_eval=$per_board_us first_mem=$per_board_kib; }
  rows+=("| $boards | $eval_ms | $per_board_us | $((hwm_kib / 1024)) | $((rss_kib / 1024)) | $((above_kib / 1024)) | $per_board_kib | $heap_mib |")
  last_eval=$per_board_us last_mem=$per_board_kib
done

printf '\n| boards | rule group evaluation, median (ms) | per board (µs) | peak RSS (MiB) | RSS after (MiB) | RSS above an empty server (MiB) | per board (KiB) | Go heap in use (MiB) |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|\n'
printf '%s\n' "${rows[@]}"
printf '\nAn empty server with the rules: %d MiB resident.\n' $((base_kib / 1024))
growth_eval=$(awk -v a="$first_eval" -v b="$last_eval" 'BEGIN { printf "%.2f", b / a }')
growth_mem=$(awk -v a="$first_mem" -v b="$last_mem" 'BEGIN { printf "%.2f", b / a }')
printf 'Cost per board from %s to %s boards: evaluation × %s, memory × %s (goal: at most × 2).\n' \
  "${sizes[0]}" "${sizes[-1]}" "$growth_eval" "$growth_mem"
finish || exit 1
awk -v e="$growth_eval" -v m="$growth_mem" 'BEGIN { exit (e <= 2 && m <= 2) ? 0 : 3 }'
