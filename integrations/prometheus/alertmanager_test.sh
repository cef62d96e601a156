#!/bin/sh
# SPDX-FileCopyrightText: 2027 The tarn-info developers
# SPDX-License-Identifier: MIT
# The example Alertmanager routes (alertmanager-routes.yml) against Debian's
# Alertmanager, for every alert the shipped rules file defines, read from
# that file (name, severity, field, whether it carries the "instances"
# query), so a new alert without a route or a renamed label fails here:
#   - amtool check-config accepts the example;
#   - amtool config routes test sends each alert, with the labels the rules
#     give it, to the receiver of its severity, never to the tree's own;
#   - a running Alertmanager, given three alerts of each kind, groups them
#     as operators are told: a shared value's boards in one notification
#     (across jobs), a job's targets in one for the alerts about a job, one
#     board each for the rest.
# Each of the three is also run on a broken copy (an alert added to the
# rules, the severity label renamed, a value left out of group_by) and must
# fail there.
# Usage: sh alertmanager_test.sh SOURCE_DIR
set -eu
repo=$1
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin alertmanager-routes
rules=$repo/integrations/prometheus/tarn-info.rules.yml
routes=$repo/integrations/prometheus/alertmanager-routes.yml
work=
kit_tmpdir work

# The receiver each severity goes to, as the example's header says.
receiver_of() {
  case $1 in
    critical) printf fleet-page ;;
    warning) printf fleet-tickets ;;
    *) printf 'none for severity "%s"' "$1" ;;
  esac
}
# The alerts about a job rather than a board: grouped by job.
per_job="TarnInfoExporterDown TarnInfoNoIdentity"

# alerts RULES: one line per alert rule, "NAME SEVERITY FIELD SHARED", "-"
# for a label the rule does not set, SHARED "yes" when it carries the
# "instances" annotation (with a field: a value several boards share).
alerts() {
  awk 'function flush() { if (name != "") print name, sev, field, shared; name = "" }
       /^      - (alert|record): / { flush() }
       /^      - alert: / { name = $3; sev = "-"; field = "-"; shared = "no" }
       name != "" && /^          severity: / { sev = $2 }
       name != "" && /^          field: / { field = $2 }
       name != "" && /^          instances: / { shared = "yes" }
       END { flush() }' "$1"
}

# misrouted RULES CONFIG: prints each alert that amtool does not send to
# its severity's receiver.
misrouted() {
  config=$2
  alerts "$1" | while read -r name sev field shared; do
    set -- "alertname=$name" instance=10.0.0.1:9100 job=fleet
    [ "$sev" = - ] || set -- "$@" "severity=$sev"
    [ "$field" = - ] || set -- "$@" "field=$field" "$field=0020481163"
    amtool config routes test --config.file="$config" --verify.receivers="$(receiver_of "$sev")" "$@" \
      >/dev/null 2>&1 || printf '%s %s %s\n' "$name" "$sev" "$field"
  done
}

# post_alerts RULES URL: three alerts for each rule, (board, job, value):
# (1, a, v1), (2, b, v1), (3, a, v2), in one request.
post_alerts() {
  alerts "$1" | jq -R -s '[split("\n")[] | select(. != "") | split(" ") as [$name, $sev, $field, $shared]
    | ([1, "a", "0090000001"], [2, "b", "0090000001"], [3, "a", "0090000002"]) as [$board, $job, $value]
    | {labels: ({alertname: $name, instance: "10.0.0.\($board):9100", job: "site-\($job)"}
        + (if $sev == "-" then {} else {severity: $sev} end)
        + (if $field == "-" then {} else {field: $field, ($field): $value} end)),
       annotations: (if $field == "-" then {} else {instances: "tarn_info{\($field)=\"\($value)\"}"} end)}]' |
    curl -fsS -H 'Content-Type: application/json' --data-binary @- "$2/api/v2/alerts" >/dev/null
}

# misgrouped RULES CONFIG: starts Alertmanager on CONFIG, posts the alerts
# and prints each rule whose alerts are not grouped by its key (the shared
# value, the job or the board): every group one key, one group per key.
misgrouped() {
  rm -rf "$work/am"
  prometheus-alertmanager --config.file="$2" --storage.path="$work/am" \
    --web.listen-address=127.0.0.1:0 --cluster.listen-address= >"$work/am.log" 2>&1 &
  am=$!
  port='' tries=0
  while [ -z "$port" ] && [ "$tries" -lt 100 ]; do
    port=$(sed -n 's/.*msg="Listening on" address=127[.]0[.]0[.]1:\([0-9]*\).*/\1/p' "$work/am.log")
    [ -n "$port" ] || sleep 0.1
    tries=$((tries + 1))
  done
  url=http://127.0.0.1:$port
  posted=$(($(alerts "$1" | wc -l) * 3))
  if [ -z "$port" ] || ! post_alerts "$1" "$url"; then
    printf 'Alertmanager did not take the alerts: %s\n' "$(tail -n 3 "$work/am.log")"
  else
    tries=0
    until [ "$(curl -fsS "$url/api/v2/alerts/groups" | jq '[.[].alerts[]] | length')" = "$posted" ] ||
      [ "$tries" -ge 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    curl -fsS "$url/api/v2/alerts/groups" >"$work/groups.json"
    alerts "$1" | sort -u -k1,1 | while read -r name sev field shared; do
      key=instance
      [ "$shared" = no ] || [ "$field" = - ] || key=$field
      case " $per_job " in *" $name "*) key=job ;; esac
      jq -e --arg name "$name" --arg key "$key" '
        [.[] | select(.labels.alertname == $name) | [.alerts[].labels[$key]] | unique] as $groups
        | ($groups | all(length == 1)) and ($groups | length) == ($groups | add | unique | length)
          and ($groups | length) > 0' \
        "$work/groups.json" >/dev/null || printf '%s by %s\n' "$name" "$key"
    done
  fi
  kill "$am" 2>/dev/null || true
  wait "$am" 2>/dev/null || true
}

phase "the rules' alerts"
alerts "$rules" >"$work/alerts"
check_run "the rules file defines alerts" test -s "$work/alerts"
check "each alert has a severity" "" "$(awk '$2 == "-" { print $1 }' "$work/alerts")"
for name in $per_job; do
  check_run "$name is an alert of the rules" grep -q "^$name " "$work/alerts"
done

phase "amtool check-config"
check_run "amtool check-config accepts the example" amtool check-config "$routes"

phase "amtool config routes test: each alert to its severity's receiver"
check "every alert of the rules reaches its receiver" "" "$(misrouted "$rules" "$routes")"
# A new alert without a route, and a label renamed in the rules: both fail.
{
  cat "$rules"
  printf '  - name: added\n    rules:\n      - alert: TarnInfoAdded\n        expr: vector(1)\n        labels:\n          severity: warning\n'
} >"$work/added.rules.yml"
check "an alert no route names is found" "TarnInfoAdded warning -" "$(misrouted "$work/added.rules.yml" "$routes")"
sed 's/^\( *\)severity: /\1level: /' "$rules" >"$work/renamed.rules.yml"
check "a renamed severity label is found, on every alert" "$(wc -l <"$work/alerts")" \
  "$(misrouted "$work/renamed.rules.yml" "$routes" | wc -l)"

phase "Alertmanager groups the alerts"
check "each rule's alerts are grouped by the value, the job or the board" "" "$(misgrouped "$rules" "$routes")"
sed 's/^\( *group_by: \[alertname, field\), serial_num\]$/\1]/' "$routes" >"$work/ungrouped.yml"
# shellcheck disable=SC2016 # expanded by the inner shell
check_run "the broken copy differs in one line" sh -c '[ "$(diff "$1" "$2" | grep -c "^[<>]")" -eq 2 ]' sh \
  "$routes" "$work/ungrouped.yml"
check "the serial number left out of group_by is found" "TarnInfoSharedSerial by serial_num" \
  "$(misgrouped "$rules" "$work/ungrouped.yml")"

finish
