#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# A simulated fleet watched by the shipped alert rules, with the real parts:
# FLEET_BOARDS boards (default 100), each in a network namespace of its own
# on one bridge, each running Debian's prometheus-node-exporter (textfile
# collector only) fed by the installed prometheus-textfile from a fuse bank
# of its own, scraped by Debian's prometheus with the installed rules. The
# banks are unique boards plus planted faults: shared serial numbers (two and
# three boards), a shared cpu_id, a shared MAC address, two boards made from
# one template, blank, erased and all-locked banks, banks with the serial
# word read-locked, i.MX8MM boards (no usable serial or MAC), boards without a
# fuse file; mid-run one board is swapped and one exporter stopped. The step
# asserts through Prometheus' HTTP API the exact set of firing alerts.
# The same boards also go through two vmagent shards into VictoriaMetrics,
# with vmalert and Alertmanager (.ci/fleet-sim-scale.sh): the same alerts.
#
# Before that, promtool checks the rules and runs their unit tests, and
# refuses rules files that do not load.
#
# Everything listens inside the step's namespaces (fl<pid>h, the hub with the
# bridge and Prometheus; fl<pid>bNNN, the boards), so the fixed ports there
# cannot meet anybody else's; the machine's own network is not touched. The
# shipped for: durations (10m, 5m) and the group's interval (1m) would
# outlast the step, so Prometheus gets a copy of the rules in which only
# those lines are shortened (checked).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

sh scripts/install-deps.sh build prometheus prometheus-node-exporter prometheus-alertmanager victoria-metrics \
  ansible-core iproute2 curl jq python3 util-linux
[ "$(id -u)" -eq 0 ] || {
  echo "fleet-sim: run as root: the boards live in network namespaces" >&2
  exit 1
}

# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin fleet-sim
boards=${FLEET_BOARDS:-100}
# stop PID: ends a process this step started, and waits for it.
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
rules=$repo/integrations/prometheus/tarn-info.rules.yml

phase "the rules: promtool check rules and the unit tests"
check_run "promtool check rules accepts the shipped rules" promtool check rules "$rules"
check_run "promtool test rules: the unit tests pass" \
  promtool test rules "$repo/integrations/prometheus/tarn-info.rules.test.yml"
work=
kit_tmpdir work
# Rules that do not load: promtool names the file and the fault.
sed 's/(count by (serial_num) (tarn_info:shared_value_board/(count bye (serial_num) (tarn_info:shared_value_board/' \
  "$rules" >"$work/broken-expr.yml"
sed 's/^      - alert: TarnInfoSharedMac/     - alert: TarnInfoSharedMac/' "$rules" >"$work/broken-yaml.yml"
for broken in broken-expr broken-yaml; do
  out=$(promtool check rules "$work/$broken.yml" 2>&1) && status=0 || status=$?
  check "$broken: promtool check rules fails" 1 "$status"
  check_contains "$broken: the message names the file" "$work/$broken.yml" "$out"
  printf '    %s\n' "$(grep -m1 -F "$work/$broken.yml:" <<<"$out")"
done

# The rules with their empty-value guards removed, and the example
# Alertmanager routes for every alert of the rules: ctest's
# rules_empty_value and alertmanager_routes (label long), run here, where
# their programs are installed, as their own scripts (this step is a ctest
# test too).
phase "the rules' guards and the Alertmanager routes"
check_shown "rules_empty_value" sh "$repo/integrations/prometheus/empty_value_test.sh" "$repo"
check_shown "alertmanager_routes" sh "$repo/integrations/prometheus/alertmanager_test.sh" "$repo"

phase "the installed scripts and rules"
if [ -f build/dev/CMakeCache.txt ]; then
  build=build/dev
else
  cmake --preset release >/dev/null
  build=build/release
fi
cmake --build "$build" >/dev/null
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
installed_rules=$stage/usr/share/tarn-info/prometheus/tarn-info.rules.yml
check_run "the rules are installed" cmp "$rules" "$installed_rules"
# The edit docs/integrations.md documents for Debian's prometheus.yml, run
# on a copy of the installed one with the stage's paths: the file then
# loads the rules, where a second rule_files: block would not load at all.
debian_config=/etc/prometheus/prometheus.yml
cp "$debian_config" "$work/debian-prometheus.yml"
printf 'rule_files:\n  - %s\n' "$installed_rules" >>"$work/debian-prometheus.yml"
out=$(promtool check config "$work/debian-prometheus.yml" 2>&1) && status=0 || status=$?
check_contains "Debian's prometheus.yml with a rule_files: block appended does not load" \
  "field rule_files already set" "$out"
edit=$(grep -m1 -E "^sed -i '/\^rule_files:/a.* $debian_config\$" docs/integrations.md) ||
  die "docs/integrations.md shows no edit of $debian_config"
cp "$debian_config" "$work/debian-prometheus.yml"
edit=${edit//\/etc\/tarn-info\/accepted-duplicates.rules.yml/$stage/usr/share/tarn-info/prometheus/accepted-duplicates.rules.yml}
edit=${edit// \/usr\/share\// $stage\/usr\/share\/}
edit=${edit//$debian_config/$work/debian-prometheus.yml}
eval "$edit"
check_run "the documented edit of Debian's prometheus.yml loads the rules and the accepted duplicates" \
  promtool check config "$work/debian-prometheus.yml"
check "and the server finds the two files in it" \
  "$installed_rules $stage/usr/share/tarn-info/prometheus/accepted-duplicates.rules.yml" \
  "$(promtool check config "$work/debian-prometheus.yml" 2>&1 | sed -n 's/^Checking \(.*[.]rules[.]yml\)$/\1/p' | paste -sd ' ')"
# The test copy: only the for: lines and the group's interval differ, every
# one shortened.
sed -e 's/^\( *\)for: 10m$/\1for: 20s/' -e 's/^\( *\)for: [25]m$/\1for: 10s/' \
  -e 's/^\( *\)interval: 1m$/\1interval: 2s/' -e 's/^\( *\)interval: 5m$/\1interval: 4s/' \
  "$installed_rules" >"$work/rules.yml"
check "the test copy of the rules differs only in its for: and interval: lines" \
  "$(grep -c -E '^ *(for|interval): ' "$installed_rules")" \
  "$(diff "$installed_rules" "$work/rules.yml" | grep -c -E '^> *(for: [12]0s|interval: [24]s)$' || true)"

phase "$boards boards: banks, textfiles, namespaces, exporters"
python3 .ci/fleet-sim-banks.py "$boards" "$work/banks"
# The installed scripts source /usr/lib/tarn-info/values.sh and run
# tarn-info from /usr/bin: staged COMMAND... runs where /usr/lib and /usr/bin
# also show the stage (a private mount namespace with read-only overlays).
staged() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private bash -c '
    mount -t overlay tarn-info-lib -o "lowerdir=$0/usr/lib:/usr/lib" /usr/lib || exit
    mount -t overlay tarn-info-bin -o "lowerdir=$0/usr/bin:/usr/bin" /usr/bin || exit
    exec "$@"' "$stage" "$@"
}
# textfiles BOARD...: the installed prometheus-textfile on each board's bank.
textfiles() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  staged bash -c '
    for board; do
      ROOTFS_BASE=$0/$board/root /usr/lib/tarn-info/prometheus-textfile "$0/$board/textfile" \
        2>>"$0/$board/textfile.log" || printf "%s\n" "$board" >>"$0/failed"
    done' "$work/boards" "$@"
}
mkdir "$work/boards"
names=()
while read -r index _ _; do
  board=$(printf 'b%03d' "$index")
  mkdir -p "$work/boards/$board/textfile"
  mv "$work/banks/$board" "$work/boards/$board/root"
  names+=("$board")
done <"$work/banks/plan"
textfiles "${names[@]}"
check "the script fails on the boards without a fuse file, and only there" \
  "$(awk '$3 == "no-fuses" { printf "b%03d\n", $1 }' "$work/banks/plan")" "$(cat "$work/boards/failed" 2>/dev/null)"

ns=fl$$
hub=${ns}h
ip netns add "$hub"
kit_cleanup ip netns delete "$hub"
ip -n "$hub" link set lo up
ip -n "$hub" link add br0 type bridge
ip -n "$hub" addr add 10.231.255.254/16 dev br0
ip -n "$hub" link set br0 up
# A server given rules that do not load stops at once and says why.
printf 'rule_files: ["%s"]\n' "$work/broken-expr.yml" >"$work/broken-prometheus.yml"
out=$(ip netns exec "$hub" timeout 60 prometheus --config.file="$work/broken-prometheus.yml" \
  --storage.tsdb.path="$work/broken-tsdb" --web.listen-address=127.0.0.1:9090 2>&1) && status=0 || status=$?
check "prometheus with rules that do not load exits with status 1" 1 "$status"
line=$(grep -m1 -F 'msg="loading groups failed"' <<<"$out" || true)
check_contains "and logs which file does not load" "err=\"$work/broken-expr.yml: " "$line"
check_contains "and which rule" \
  "group \\\"tarn-info\\\", rule 7, \\\"TarnInfoSharedSerial\\\": could not parse expression" "$line"
printf '    %s\n' "$line"
declare -A exporter
targets=()
while read -r index address _; do
  board=$(printf 'b%03d' "$index")
  ip netns add "$ns$board"
  kit_cleanup ip netns delete "$ns$board"
  ip -n "$hub" link add "v$index" type veth peer name eth0 netns "$ns$board"
  ip -n "$hub" link set "v$index" master br0 up
  ip -n "$ns$board" addr add "$address/16" dev eth0
  ip -n "$ns$board" link set eth0 up
  ip -n "$ns$board" link set lo up
  ip netns exec "$ns$board" prometheus-node-exporter --web.listen-address="$address:9100" \
    --collector.disable-defaults --collector.textfile --web.disable-exporter-metrics \
    --collector.textfile.directory="$work/boards/$board/textfile" >"$work/boards/$board/exporter.log" 2>&1 &
  exporter[$index]=$!
  kit_cleanup stop "$!"
  targets+=("\"$address:9100\"")
done <"$work/banks/plan"

phase "Prometheus in the hub, scraping every 2 s"
cp "$work/rules.yml" "$work/prometheus-rules.yml"
cat >"$work/prometheus.yml" <<EOF
global: {scrape_interval: 2s, scrape_timeout: 2s, evaluation_interval: 2s}
rule_files: ["$work/prometheus-rules.yml"]
scrape_configs:
  - job_name: fleet
    static_configs:
      - targets: [$(IFS=,; printf '%s' "${targets[*]}")]
EOF
ip netns exec "$hub" prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
  --web.listen-address=127.0.0.1:9090 >"$work/prometheus.log" 2>&1 &
prometheus=$!
kit_cleanup stop "$prometheus"
# shellcheck source=.ci/fleet-sim-scale.sh
. .ci/fleet-sim-scale.sh
scale_start
# hub_api PATH [CURL ARGS...]: Prometheus' answer, from inside the hub.
hub_api() {
  local path=$1
  shift
  ip netns exec "$hub" sh "$repo/testing/prometheus_api.sh" 127.0.0.1:9090 10 "$path" "$@"
}
query() { hub_api query --data-urlencode "query=$1" | jq -r '.data.result[0].value[1] // "none"'; }
# until_equal SECONDS WANT QUERY: waits until QUERY's value is WANT.
until_equal() {
  local deadline=$((SECONDS + $1)) got
  while got=$(query "$3" 2>/dev/null || printf 'no answer'); [ "$got" != "$2" ]; do
    if ((SECONDS >= deadline)); then
      printf '%s\n' "$got"
      return 1
    fi
    sleep 1
  done
  printf '%s\n' "$got"
}
check "every board's exporter is up" "$boards" "$(until_equal 60 "$boards" 'count(up == 1)')"
labelled=$(awk '$3 != "no-fuses"' "$work/banks/plan" | wc -l)
check "every board that read its fuses is served (tarn_info)" "$labelled" \
  "$(until_equal 30 "$labelled" 'count(tarn_info)')"
blank=$(awk '$3 ~ /^(blank|erased|all-locked)$/' "$work/banks/plan" | wc -l)
check "blank, erased and all-locked banks give tarn_info without a label" "$blank" \
  "$(query 'count(tarn_info{cpu_id="",serial_num="",mac_addr=""})')"

phase "mid-run: one board swapped, one exporter stopped"
swapped=$(awk '$3 == "swap" { printf "b%03d", $1 }' "$work/banks/plan")
cp "$work/banks/swap.bin" "$work/boards/$swapped/root/sys/bus/nvmem/devices/imx-ocotp0/nvmem"
textfiles "$swapped"
down=$(awk '$3 == "down" { print $1 }' "$work/banks/plan")
stop "${exporter[$down]}"

phase "the firing alerts"
expected=$(cat "$work/banks/expected")
# The boards without a fuse file publish tarn_info_read_success 0 and no
# identity.
expected=$(printf '%s\n' "$expected" "$(sed 's/$/ reason=no_fuse_file/' "$work/banks/expected-read-failed")" | sort)
# firing: the firing alerts, one "NAME INSTANCE LABEL=VALUE" line each.
firing() {
  hub_api alerts | jq -r '.data.alerts[] | select(.state == "firing") | .labels |
    [.alertname, .instance,
     (if .field then "\(.field)=\(.[.field])" elif .job then "job=\(.job)"
      else "reason=\(.reason)" end)] | join(" ")' | sort
}
deadline=$((SECONDS + 120))
until got=$(firing) && [ "$got" = "$expected" ] || ((SECONDS >= deadline)); do sleep 2; done
check "exactly the planted faults fire, each on its own boards" "$expected" "$got"
# Three evaluations later nothing else has come.
sleep 6
check "and nothing else fires three evaluations later" "$expected" "$(firing)"
printf '    %s\n' "$(hub_api alerts | jq -c '.data.alerts[] | select(.labels.alertname == "TarnInfoSharedSerial") | {labels, annotations}' | head -n 1)"
check "no rule failed to evaluate" "ok" \
  "$(hub_api rules | jq -r '[.data.groups[].rules[] | select(.health != "ok")] | if length == 0 then "ok" else map(.lastError) | join("; ") end')"
scale_check


# Rules that do not load on a reload: the server says so, keeps the rules it
# has and goes on alerting.
cp "$work/broken-expr.yml" "$work/prometheus-rules.yml"
kill -HUP "$prometheus"
deadline=$((SECONDS + 20))
until grep -q 'msg="loading groups failed"' "$work/prometheus.log" || ((SECONDS >= deadline)); do sleep 1; done
check_contains "a reload with rules that do not load: the log names the file" \
  "msg=\"loading groups failed\" err=\"$work/prometheus-rules.yml: " "$(cat "$work/prometheus.log")"
sleep 4
check "and the server keeps its rules and alerts" "$expected" "$(firing)"

# shellcheck source=.ci/fleet-sim-ansible.sh
. .ci/fleet-sim-ansible.sh
finish
