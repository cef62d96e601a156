#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What the shipped alert rules cost a Prometheus server as the fleet grows,
# next to their floor: for each fleet size, an hour and a quarter of
# one-minute scrapes of that many boards (bench/fleet-series.py: tarn_info,
# up, tarn_info_read_success, with duplicates, blank banks, a swap and a
# board with two identities) is backfilled with promtool tsdb
# create-blocks-from openmetrics, and Debian's prometheus is started on the
# blocks once the last scrape is due, so the data is as fresh as on a live
# server. It evaluates one group every 10 s: the shipped rules (both of their
# groups, so their order holds), then the floor (bench/fleet-floor.rules.yml,
# the simplest expressions for the same conditions). The bench reads each
# rule's evaluation time (median of 6 evaluations, from /api/v1/rules), the
# process's peak and current resident memory and the Go heap in use, checks
# that the rules found what was planted (pending alerts of each kind, none
# naming a field without its value), and
# prints per rule and for the group the shipped time, the floor's and their
# ratio. The slow group's rules run every few minutes where shipped (every
# 5: a fifth of their time counts per minute).
#
# Usage: bash bench/fleet-rules.sh [BOARDS...]   (default 1000 10000 100000)
# Exit status: 0 goals met; 3 missed; 1 the bench could not run or the rules
# found something else than was planted. Goals: at the largest size the
# shipped group at most 1.2 times its floor, and the cost per board there at
# most twice that at the smallest. Needs about 3 GB in $TMPDIR for 100000
# boards (removed as it goes) and 8 minutes.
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
# One group, evaluated every 10 s: the shipped rules, their slow group's
# rules joined to the first group, then the floor's rules.
rules=integrations/prometheus/tarn-info.rules.yml
{ [ "$(grep -c '^    interval: ' "$rules")" -eq 2 ] && [ "$(grep -c '^  - name: ' "$rules")" -eq 2 ]; } ||
  die "the rules file is not two groups, each with its interval"
# The slow group's rules run every slow_every minutes where shipped; in the
# bench's group they follow the first minute_rules rules.
minute_rules=$(awk '/^  - name: / { g++ } g == 1 && /^      - (record|alert): / { n++ } END { print n }' "$rules")
slow_every=$(awk '/^    interval: / { i++ } i == 2 { sub(/^    interval: /, ""); sub(/m$/, ""); print; exit }' "$rules")
case $slow_every in '' | *[!0-9]*) die "the second group's interval is not in minutes" ;; esac
awk 'NR == FNR { if (/^  - name: / && ++groups == 2) skip = 3; if (skip) { skip--; next }
                 sub(/^    interval: .*/, "    interval: 10s"); print; next }
     /^    rules:$/ { body = 1; next } body' "$rules" bench/fleet-floor.rules.yml >"$work/rules.yml"
promtool check rules "$work/rules.yml" >/dev/null || die "the bench's group does not load"
# The copy above is what every size evaluates, taken once. Say whether it
# is the commit's: a rules file edited in the working tree (a guard taken
# out to see a unit test fail) is measured as it stands.
if git -C "$repo" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  state=$(git -C "$repo" rev-parse --short HEAD)
  git -C "$repo" diff --quiet HEAD -- "$rules" bench/fleet-floor.rules.yml || state="$state, modified in the working tree"
  printf 'rules: %s at %s\n' "$rules" "$state"
fi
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
# group and sets eval_ms (the shipped rules' medians, the slow ones' share
# added), floor_ms, hwm_kib, rss_kib, heap_mib, alerts; $work/per-rule holds
# "RULE SHIPPED_MS FLOOR_MS" lines.
measure() {
  prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$1" \
    --storage.tsdb.retention.time=10y --web.listen-address="127.0.0.1:$port" >"$work/prometheus.log" 2>&1 &
  server=$!
  local last='' seen deadline=$((SECONDS + 600))
  : >"$work/evaluations"
  while (($(wc -l <"$work/evaluations") < 6)); do
    ((SECONDS < deadline)) || die "the rules were not evaluated 6 times in 600 s: $(tail -n 5 "$work/prometheus.log")"
    sleep 1
    seen=$(server_api rules 2>/dev/null) || continue
    case $(jq -r '.data.groups[0].lastEvaluation' <<<"$seen") in "0001-01-01"* | "$last" | "" | null) continue ;; esac
    last=$(jq -r '.data.groups[0].lastEvaluation' <<<"$seen")
    jq -c --argjson minute "$minute_rules" '[.data.groups[0].rules | to_entries[] | .key as $i | .value |
           {name: (.labels.floor_of // (.name + (if .labels.field then "/" + .labels.field else "" end))),
             floor: (.labels.floor_of != null), slow: ($i >= $minute and .labels.floor_of == null),
             ms: (.evaluationTime * 1000), health, lastError}]' <<<"$seen" >>"$work/evaluations"
  done
  # Per rule, the median of the 6; a rule that failed stops the bench.
  jq -rs 'transpose | map({name: .[0].name, floor: .[0].floor, slow: .[0].slow,
            ms: (map(.ms) | sort | (.[2] + .[3]) / 2), bad: (map(select(.health != "ok")) | .[0].lastError)})' \
    "$work/evaluations" >"$work/rule-times.json"
  jq -e 'all(.bad == null)' "$work/rule-times.json" >/dev/null ||
    die "a rule failed: $(jq -r '[.[] | select(.bad) | "\(.name): \(.bad)"] | first' "$work/rule-times.json")"
  eval_ms=$(jq -r --argjson every "$slow_every" '[.[] | select(.floor | not) | if .slow then .ms / $every else .ms end] | add | . * 10 | round / 10' "$work/rule-times.json")
  floor_ms=$(jq -r '[.[] | select(.floor) | .ms] | add // 0 | . * 10 | round / 10' "$work/rule-times.json")
  # Per condition: the floor's rule and the shipped rules that do that work
  # (recordings, alerts, the slow group's share), side by side.
  jq -r --argjson every "$slow_every" '
    def kind: if test("^(TarnInfoShared[A-Za-z]*|tarn_info:shared_value_board|tarn_info:shared_value:count)/") then
                "a shared \(sub("^[^/]*/"; ""))"
              elif test("^(TarnInfoBoardChanged|TarnInfoSeveralIdentities|tarn_info:identities_1h:count|tarn_info:changed_identity)")
                then "a changed board" elif . == "TarnInfoReadFailed" then "a failed read" else "no floor: \(.)" end;
    map(. + {kind: (.name | kind), per_minute: (if .slow then .ms / $every else .ms end)}) |
    (map(select(.floor)) | group_by(.kind) | map({(.[0].kind): (map(.ms) | add)}) | add // {}) as $floor |
    map(select(.floor | not)) | group_by(.kind) | .[] |
    "\(.[0].kind)|\(map(.per_minute) | add * 10 | round / 10)|\($floor[.[0].kind] // "-" | if . == "-" then . else . * 10 | round / 10 end)"' \
    "$work/rule-times.json" >"$work/per-rule"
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
  # The last scrape is due when the backfill is about done (about 1 ms a
  # board here, with room): the server starts then, so the newest samples
  # are fresh and the head takes the rules' own series (samples before the
  # blocks' end would be out of bounds).
  due=$(($(date +%s) + 30 + boards * 3 / 2000))
  python3 bench/fleet-series.py "$boards" $((due - 4500)) "$due" 60 >"$work/series.om" 2>"$work/planted"
  promtool tsdb create-blocks-from openmetrics "$work/series.om" "$work/tsdb-$boards" >"$work/backfill.log"
  rm -f "$work/series.om"
  while (($(date +%s) <= due)); do sleep 1; done
  measure "$work/tsdb-$boards"
  rm -rf "$work/tsdb-$boards"
  planted=$(tr ' ' '\n' <"$work/planted" | sort | tr '\n' ' ')
  found=$(tr ' ' '\n' <<<"$alerts" | sort | tr '\n' ' ')
  check "$boards boards: the rules raise exactly the planted alerts (pending or firing)" "$planted" "$found"
  # A label a series lacks reads as "": an alert naming a field but no value
  # counted boards without one as sharing it (0.1.0's plain count did).
  check "$boards boards: no alert names a field without its value" "" \
    "$(jq -r '[.data.alerts[] | select(.labels.field and (.labels[.labels.field] // "") == "")] |
      if length > 0 then "\(length), such as \(.[0].labels)" else "" end' "$work/alerts.json")"
  [ "$planted" = "$found" ] ||
    jq -c 'limit(5; .data.alerts[] | select(.labels.field and ((.labels[.labels.field] // "") == "" or .value != "2e+00")))
      | [.labels, .value]' "$work/alerts.json"
  above_kib=$((rss_kib - base_kib))
  per_board_us=$(awk -v t="$eval_ms" -v n="$boards" 'BEGIN { printf "%.2f", t * 1000 / n }')
  per_board_kib=$(awk -v m="$above_kib" -v n="$boards" 'BEGIN { printf "%.2f", m / n }')
  [ -n "$first_eval" ] || { first_eval=$per_board_us first_mem=$per_board_kib; }
  ratio=$(awk -v a="$eval_ms" -v b="$floor_ms" 'BEGIN { printf "%.2f", a / b }')
  rows+=("| $boards | $eval_ms | $floor_ms | $ratio | $per_board_us | $((hwm_kib / 1024)) | $((rss_kib / 1024)) | $((above_kib / 1024)) | $per_board_kib | $heap_mib |")
  last_eval=$per_board_us last_mem=$per_board_kib last_ratio=$ratio
  printf '\n%s boards, per condition (median ms a minute): shipped, floor, ratio\n\n| condition | shipped (ms) | floor (ms) | shipped / floor |\n|---|---:|---:|---:|\n' "$boards"
  awk -F '|' '{ printf "| %s | %s | %s | %s |\n", $1, $2, $3, ($3 == "-" ? "-" : sprintf("%.2f", $2 / $3)) }' "$work/per-rule"
  printf '\nPer rule (median ms an evaluation; the slow group runs every %s minutes):\n' "$slow_every"
  jq -r '.[] | select(.floor | not) | "  \(.name)\(if .slow then " (slow)" else "" end): \(.ms * 10 | round / 10)"' "$work/rule-times.json"
  printf '| the group | %s | %s | %s |\n' "$eval_ms" "$floor_ms" "$ratio"
done

printf '\n| boards | shipped rules, median (ms) | floor (ms) | shipped / floor | per board (µs) | peak RSS (MiB) | RSS after (MiB) | RSS above an empty server (MiB) | per board (KiB) | Go heap in use (MiB) |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
printf '%s\n' "${rows[@]}"
printf '\nAn empty server with the rules: %d MiB resident.\n' $((base_kib / 1024))
growth_eval=$(awk -v a="$first_eval" -v b="$last_eval" 'BEGIN { printf "%.2f", b / a }')
growth_mem=$(awk -v a="$first_mem" -v b="$last_mem" 'BEGIN { printf "%.2f", b / a }')
printf 'Cost per board from %s to %s boards: evaluation × %s, memory × %s (goal: at most × 2).\n' \
  "${sizes[0]}" "${sizes[-1]}" "$growth_eval" "$growth_mem"
printf 'Shipped rules / floor at %s boards: %s (goal: at most 1.2).\n' "${sizes[-1]}" "$last_ratio"
finish || exit 1
awk -v e="$growth_eval" -v m="$growth_mem" -v r="$last_ratio" 'BEGIN { exit (e <= 2 && m <= 2 && r <= 1.2) ? 0 : 3 }'
