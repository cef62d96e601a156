#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What the shipped alert rules cost on VictoriaMetrics with vmalert, the
# layout for a fleet that outgrows one Prometheus: for each fleet size, an
# hour and a quarter of one-minute scrapes of that many boards
# (bench/fleet-series.py, the same series and planted faults as
# bench/fleet-rules.sh) is imported into Debian's victoria-metrics through
# /api/v1/import/prometheus, then Debian's vmalert evaluates the shipped
# rules file over it, both groups every 20 s (the only lines changed), with
# its recordings written back to the store. The store's limits on one query
# (300,000 series, 30 s by default) are raised, as a fleet beyond 300,000
# boards needs (docs/integrations.md). The bench reads the minute
# group's evaluation time (vmalert_iteration_duration_seconds: the mean of
# the first 6 or more evaluations) and the slow group's, the store's
# resident memory after the import and the evaluations, and checks that
# vmalert holds exactly the planted alerts (pending or firing).
#
# The data runs ahead of the clock by the time the import takes, so the
# newest samples are fresh when vmalert evaluates (the store answers for the
# present, not for samples still ahead).
#
# Usage: bash bench/fleet-vm.sh [BOARDS...]   (default 100000 1000000)
# Run it on 2 cores as `taskset -c 0,1 bash bench/fleet-vm.sh`: the store
# and vmalert both run there. Exit status: 0 goal met (at the largest size at
# most 10 µs a board for the minute's evaluation, the slow group's share
# added); 3 missed; 1 the bench could not run or the rules found something
# else than was planted. Needs about 1 GB of disk a million boards and, for a
# million, about 20 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

sh scripts/install-deps.sh victoria-metrics curl jq python3

# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin fleet-vm
sizes=("$@")
((${#sizes[@]})) || sizes=(100000 1000000)
work=
kit_tmpdir work
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
store_port=$(free_port)
alert_port=$(free_port)
rules=integrations/prometheus/tarn-info.rules.yml
slow_every=$(awk '/^    interval: / { i++ } i == 2 { sub(/^    interval: /, ""); sub(/m$/, ""); print; exit }' "$rules")
case $slow_every in '' | *[!0-9]*) die "the second group's interval is not in minutes" ;; esac
sed 's/^\( *\)interval: [0-9]*m$/\1interval: 20s/' "$rules" >"$work/rules.yml"
[ "$(diff "$rules" "$work/rules.yml" | grep -c '^>')" -eq 2 ] || die "the rules' groups do not each have one interval line"

store='' alerter=''
stop_all() {
  local pid
  for pid in $alerter $store; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  store='' alerter=''
}
kit_cleanup stop_all
# group_metric NAME GROUP: vmalert's value of NAME for the group (0 before
# there is one).
group_metric() {
  curl -fsS "http://127.0.0.1:$alert_port/metrics" 2>/dev/null |
    awk -v m="$1{group=\"$2\"" 'index($0, m) == 1 && !/quantile=/ { v = $NF } END { print v + 0 }'
}

rows=()
for boards in "${sizes[@]}"; do
  phase "$boards boards"
  rm -rf "$work/store"
  victoria-metrics -storageDataPath="$work/store" -httpListenAddr="127.0.0.1:$store_port" \
    -retentionPeriod=1y -search.disableCache -search.maxUniqueTimeseries=100000000 \
    -search.maxSamplesPerQuery=10000000000 -search.maxQueryDuration=10m >"$work/store.log" 2>&1 &
  store=$!
  until curl -fsS "http://127.0.0.1:$store_port/health" >/dev/null 2>&1; do sleep 0.2; done
  # The import takes about 1 ms a board here; the data reaches further ahead.
  ahead=$((120 + boards * 3 / 2000))
  now=$(date +%s)
  started=$SECONDS
  python3 bench/fleet-series.py "$boards" $((now + ahead - 4500)) $((now + ahead)) 60 prometheus 2>"$work/planted" |
    curl -fsS -T - -H 'Content-Type: text/plain' "http://127.0.0.1:$store_port/api/v1/import/prometheus"
  import_s=$((SECONDS - started))
  curl -fsS "http://127.0.0.1:$store_port/internal/force_flush" >/dev/null
  stored_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$store/status")
  late=$(($(date +%s) - now - ahead))
  ((late < 240)) || die "the import took $import_s s, $late s longer than the data runs ahead: raise ahead"

  vmalert -rule="$work/rules.yml" -datasource.url="http://127.0.0.1:$store_port" \
    -remoteWrite.url="http://127.0.0.1:$store_port" -notifier.url=http://127.0.0.1:9 \
    -httpListenAddr="127.0.0.1:$alert_port" >"$work/vmalert.log" 2>&1 &
  alerter=$!
  deadline=$((SECONDS + 900))
  until [ "$(group_metric vmalert_iteration_duration_seconds_count tarn-info)" -ge 6 ] &&
    [ "$(group_metric vmalert_iteration_duration_seconds_count tarn-info-slow)" -ge 6 ]; do
    ((SECONDS < deadline)) || die "vmalert did not evaluate both groups 6 times in 900 s: $(tail -n 3 "$work/vmalert.log")"
    sleep 1
  done
  # The mean of all evaluations so far (the first, with cold caches and no
  # recordings yet, among them).
  minute_s=$(group_metric vmalert_iteration_duration_seconds_sum tarn-info)
  minute_n=$(group_metric vmalert_iteration_duration_seconds_count tarn-info)
  slow_s=$(group_metric vmalert_iteration_duration_seconds_sum tarn-info-slow)
  slow_n=$(group_metric vmalert_iteration_duration_seconds_count tarn-info-slow)
  curl -fsS "http://127.0.0.1:$alert_port/api/v1/alerts" >"$work/alerts.json"
  alerts=$(jq -r '[(.data.alerts // [])[].name] | group_by(.) | map("\(.[0])=\(length)") | join(" ")' "$work/alerts.json")
  rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$store/status")
  hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$store/status")
  errors=$(grep -c 'failed to execute' "$work/vmalert.log" || true)
  grep -m1 'failed to execute' "$work/vmalert.log" | cut -c1-300 >&2 || true
  stop_all
  check "$boards boards: no rule failed to evaluate" 0 "$errors"
  planted=$(tr ' ' '\n' <"$work/planted" | sort | tr '\n' ' ')
  found=$(tr ' ' '\n' <<<"$alerts" | sort | tr '\n' ' ')
  check "$boards boards: vmalert holds exactly the planted alerts (pending or firing)" "$planted" "$found"
  read -r minute_ms slow_ms per_minute_ms per_board_us < <(awk -v s="$minute_s" -v n="$minute_n" \
    -v ss="$slow_s" -v sn="$slow_n" -v e="$slow_every" -v b="$boards" 'BEGIN {
      m = s / n * 1000; l = ss / sn * 1000; t = m + l / e
      printf "%.0f %.0f %.0f %.2f\n", m, l, t, t * 1000 / b }')
  rows+=("| $boards | $import_s | $minute_ms | $slow_ms | $per_minute_ms | $per_board_us | $((stored_kib / 1024)) | $((rss_kib / 1024)) | $((hwm_kib / 1024)) | $(awk -v m="$rss_kib" -v n="$boards" 'BEGIN { printf "%.2f", m / n }') |")
  last_us=$per_board_us
done

printf '\n| boards | import (s) | minute group, mean (ms) | slow group, mean (ms) | a minute, slow share added (ms) | per board (µs) | store RSS after import (MiB) | after the evaluations (MiB) | peak (MiB) | per board (KiB) |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
printf '%s\n' "${rows[@]}"
printf '\nAt %s boards: %s µs a board a minute (goal: at most 10).\n' "${sizes[-1]}" "$last_us"
finish || exit 1
awk -v u="$last_us" 'BEGIN { exit u <= 10 ? 0 : 3 }'
