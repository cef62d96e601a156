#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What the shipped alert rules cost on VictoriaMetrics with vmalert, the
# layout for a fleet that outgrows one Prometheus: for each fleet size, an
# hour and a quarter of one-minute scrapes of that many boards
# (bench/fleet-series.py, the same series and planted faults as
# bench/fleet-rules.sh) is imported into Debian's victoria-metrics through
# /api/v1/import/prometheus, then Debian's vmalert evaluates the shipped
# rules file over it, each group every 20 s (the only lines changed; every
# 60 s above 200,000 boards, where one evaluation takes longer than 20 s),
# with its recordings written back to the store. The store's limits on one query
# (300,000 series, 30 s by default) are raised, as a fleet beyond 300,000
# boards needs (docs/integrations.md). The groups are timed one after the
# other, each alone on the cores, as they mostly run (the slow group every
# 5 minutes, the minute's group every minute): first a vmalert with the
# slow group alone (its recordings are what the minute's group reads), then
# one with the minute's group alone. Each group's time is the mean of its
# evaluations after the first ones (vmalert_iteration_duration_seconds): the
# first of the slow group runs with cold caches, the first two of the
# minute's group before its own recordings are readable. The bench also
# reads the store's resident memory after the import and the evaluations,
# vmalert's peak, the store's slowest queries (/api/v1/status/top_queries),
# and checks that the two vmalerts together hold exactly the planted alerts
# (pending or firing).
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
# million, about 25 minutes.
#
# VM_BIN=DIR runs the victoria-metrics and vmalert found in DIR instead of
# the installed ones, to time another release: for Debian 13's, make a root
# with `mmdebstrap --variant=apt --include=victoria-metrics trixie ROOT` and
# set VM_BIN=ROOT/usr/bin (they need only the C library and libzstd).
# VM_STORE_FLAGS='-flag=value ...' adds flags to the store's command line,
# such as 1.112's -search.maxBinaryOpPushdownLabelValues (100 by default;
# 1.79 has no such flag).
# VM_QUERIES=FILE times each query of FILE (one a line; # starts a comment)
# alone, three times through /api/v1/query, after the import and before the
# groups run: to weigh another form of a rule against the shipped one on
# the same data (bench/fleet-vm-queries.txt has the slow group's forms).
set -euo pipefail
VM_BIN=${VM_BIN:-}
if [ -n "$VM_BIN" ]; then
  if ! [ -x "$VM_BIN/victoria-metrics" ] || ! [ -x "$VM_BIN/vmalert" ]; then
    printf 'fleet-vm: VM_BIN=%s holds no victoria-metrics and vmalert\n' "$VM_BIN" >&2
    exit 1
  fi
  VM_BIN=$(cd "$VM_BIN" && pwd)/
fi
read -ra store_flags <<<"${VM_STORE_FLAGS:-}"
queries=${VM_QUERIES:-}
if [ -n "$queries" ]; then
  [ -r "$queries" ] || { printf 'fleet-vm: VM_QUERIES=%s cannot be read\n' "$queries" >&2; exit 1; }
  queries=$(cd "$(dirname "$queries")" && pwd)/$(basename "$queries")
fi
cd "$(dirname "$0")/.."
repo=$PWD

if [ -n "$VM_BIN" ]; then
  sh scripts/install-deps.sh curl jq python3
else
  sh scripts/install-deps.sh victoria-metrics curl jq python3
fi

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
# One file for each group: the text before the second group, and the line
# "groups:" with the second group.
awk '/^  - name: / { g++ } g < 2' "$work/rules.yml" >"$work/minute.yml"
awk '/^groups:$/ { print; next } /^  - name: / { g++ } g >= 2' "$work/rules.yml" >"$work/slow.yml"
if [ "$(cat "$work/minute.yml" "$work/slow.yml" | wc -l)" -ne $(($(wc -l <"$work/rules.yml") + 1)) ] ||
  [ "$(grep -c '^  - name: ' "$work/minute.yml")" -ne 1 ] || [ "$(grep -c '^  - name: ' "$work/slow.yml")" -ne 1 ]; then
  die "the rules file did not split into its two groups"
fi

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
# there is one, or before vmalert answers).
group_metric() {
  { curl -fsS "http://127.0.0.1:$alert_port/metrics" 2>/dev/null || true; } |
    awk -v m="$1{group=\"$2\"" 'index($0, m) == 1 && !/quantile=/ { v = $NF } END { print v + 0 }'
}

rows=()
for boards in "${sizes[@]}"; do
  phase "$boards boards"
  rm -rf "$work/store"
  "${VM_BIN}victoria-metrics" -storageDataPath="$work/store" -httpListenAddr="127.0.0.1:$store_port" \
    -retentionPeriod=1y -search.disableCache -search.maxUniqueTimeseries=100000000 \
    -search.maxSamplesPerQuery=10000000000 -search.maxQueryDuration=10m ${store_flags[@]+"${store_flags[@]}"} >"$work/store.log" 2>&1 &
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

  if [ -n "$queries" ]; then
    printf '%s boards: each query alone (ms, three times; series in the result):\n' "$boards"
    while IFS= read -r query; do
      case $query in '' | '#'*) continue ;; esac
      times=''
      for _ in 1 2 3; do
        started_ns=$(date +%s%N)
        result=$(curl -fsS --data-urlencode "query=$query" "http://127.0.0.1:$store_port/api/v1/query" |
          jq '.data.result | length')
        times="$times $((($(date +%s%N) - started_ns) / 1000000))"
      done
      printf '  %s ms; %s: %s\n' "${times# }" "$result" "$query"
    done <"$queries"
  fi

  # run_group FILE GROUP SKIP: vmalert with FILE until it has evaluated
  # GROUP SKIP + 4 times; sets group_ms (the mean of the evaluations after
  # the first SKIP), adds its alerts to alerts.txt, raises vmalert_kib to
  # its peak and adds to errors the rules that failed (before vmalert is
  # stopped: stopping it fails the evaluation it is in).
  run_group() {
    local n s n0=0 s0=0 deadline=$((SECONDS + 1200))
    "${VM_BIN}vmalert" -rule="$1" -datasource.url="http://127.0.0.1:$store_port" \
      -remoteWrite.url="http://127.0.0.1:$store_port" -notifier.url=http://127.0.0.1:9 \
      -httpListenAddr="127.0.0.1:$alert_port" >"$work/vmalert.log" 2>&1 &
    alerter=$!
    while :; do
      n=$(group_metric vmalert_iteration_duration_seconds_count "$2")
      s=$(group_metric vmalert_iteration_duration_seconds_sum "$2")
      [ "$n" -lt "$3" ] || [ "$n0" -ne 0 ] || { n0=$n s0=$s; }
      [ "$n" -lt $(($3 + 4)) ] || break
      ((SECONDS < deadline)) || die "vmalert did not evaluate $2 $(($3 + 4)) times in 1200 s: $(tail -n 3 "$work/vmalert.log")"
      sleep 1
    done
    group_ms=$(awk -v s="$s" -v n="$n" -v s0="$s0" -v n0="$n0" 'BEGIN { printf "%.0f", (s - s0) / (n - n0) * 1000 }')
    curl -fsS "http://127.0.0.1:$alert_port/api/v1/alerts" |
      jq -r '(.data.alerts // [])[].name' >>"$work/alerts.txt"
    vmalert_kib=$(awk -v k="${vmalert_kib:-0}" '/^VmHWM:/ { print ($2 > k ? $2 : k) }' "/proc/$alerter/status")
    errors=$((errors + $(grep -c 'failed to execute' "$work/vmalert.log" || true)))
    grep -m1 'failed to execute' "$work/vmalert.log" | cut -c1-300 >&2 || true
    kill "$alerter"
    wait "$alerter" 2>/dev/null || true
    alerter=''
  }
  : >"$work/alerts.txt"
  vmalert_kib=0 errors=0
  every=20s
  ((boards <= 200000)) || every=60s
  for group in minute slow; do
    sed "s/^    interval: 20s$/    interval: $every/" "$work/$group.yml" >"$work/$group-$every.yml"
  done
  run_group "$work/slow-$every.yml" tarn-info-slow 1
  slow_ms=$group_ms
  run_group "$work/minute-$every.yml" tarn-info 2
  minute_ms=$group_ms
  alerts=$(sort "$work/alerts.txt" | uniq -c | awk '{ printf "%s%s=%s", (NR > 1 ? " " : ""), $2, $1 }')
  curl -fsS "http://127.0.0.1:$store_port/api/v1/status/top_queries?topN=30&maxLifetime=1h" |
    jq -r '.topByAvgDuration[] | "\(.avgDurationSeconds * 1000 | floor) ms \(.count)x \(.query | gsub("\\s+"; " ") | .[0:150])"' >"$work/top"
  printf '%s boards: the slowest queries (mean ms, evaluations, query):\n' "$boards"
  sed 's/^/  /' "$work/top"
  rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$store/status")
  hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$store/status")
  stop_all
  check "$boards boards: no rule failed to evaluate" 0 "$errors"
  planted=$(tr ' ' '\n' <"$work/planted" | sort | tr '\n' ' ')
  found=$(tr ' ' '\n' <<<"$alerts" | sort | tr '\n' ' ')
  check "$boards boards: vmalert holds exactly the planted alerts (pending or firing)" "$planted" "$found"
  read -r per_minute_ms per_board_us < <(awk -v m="$minute_ms" -v l="$slow_ms" -v e="$slow_every" -v b="$boards" 'BEGIN {
      t = m + l / e
      printf "%.0f %.2f\n", t, t * 1000 / b }')
  rows+=("| $boards | $import_s | $minute_ms | $slow_ms | $per_minute_ms | $per_board_us | $((stored_kib / 1024)) | $((rss_kib / 1024)) | $((hwm_kib / 1024)) | $(awk -v m="$rss_kib" -v n="$boards" 'BEGIN { printf "%.2f", m / n }') | $((vmalert_kib / 1024)) |")
  last_us=$per_board_us
done

printf '\n| boards | import (s) | minute group, mean (ms) | slow group, mean (ms) | a minute, slow share added (ms) | per board (µs) | store RSS after import (MiB) | after the evaluations (MiB) | store peak (MiB) | store per board (KiB) | vmalert peak (MiB) |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
printf '%s\n' "${rows[@]}"
printf '\nAt %s boards: %s µs a board a minute (goal: at most 10).\n' "${sizes[-1]}" "$last_us"
finish || exit 1
awk -v u="$last_us" 'BEGIN { exit u <= 10 ? 0 : 3 }'
