# shellcheck shell=bash disable=SC2154 # work, hub, targets, expected are the sourcing step's
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The fleet step's scale-out part, sourced by .ci/fleet-sim.sh: the layout a
# fleet that outgrows one server uses, beside the one Prometheus and on the
# same boards. Two vmagents, each scraping a share of the boards (the odd
# and the even ones, so boards that share a value are scraped by different
# shards), remote-write to one VictoriaMetrics; vmalert evaluates the same
# test copy of the shipped rules over the whole fleet and sends to
# Alertmanager. All of Debian's packages, all inside the hub namespace.
# scale_start starts them (before the mid-run changes, so the store sees
# them happen); scale_check asserts that Alertmanager holds exactly the
# alerts that fire on the one Prometheus.

# scale_start: starts the layout; its processes stop with the step.
scale_start() {
  local shard
  cat >"$work/alertmanager.yml" <<AM
route: {receiver: nobody, group_wait: 1s, group_interval: 1s}
receivers: [{name: nobody}]
AM
  ip netns exec "$hub" prometheus-alertmanager --config.file="$work/alertmanager.yml" \
    --storage.path="$work/alertmanager" --web.listen-address=127.0.0.1:9093 --cluster.listen-address= \
    >"$work/alertmanager.log" 2>&1 &
  kit_cleanup stop "$!"
  # Samples are visible to queries at once (the default holds back 30 s).
  ip netns exec "$hub" victoria-metrics -storageDataPath="$work/victoria-metrics" \
    -httpListenAddr=127.0.0.1:8428 -search.latencyOffset=1s -search.disableCache \
    >"$work/victoria-metrics.log" 2>&1 &
  kit_cleanup stop "$!"
  for shard in 0 1; do
    {
      printf 'global: {scrape_interval: 2s, scrape_timeout: 2s}\n'
      printf 'scrape_configs:\n  - job_name: fleet\n    static_configs:\n      - targets: ['
      printf '%s\n' "${targets[@]}" | awk -v shard="$shard" 'NR % 2 == shard' | paste -sd, -
      printf '    ]\n'
    } >"$work/vmagent-$shard.yml"
    ip netns exec "$hub" vmagent -promscrape.config="$work/vmagent-$shard.yml" \
      -httpListenAddr="127.0.0.1:843$shard" -remoteWrite.url=http://127.0.0.1:8428/api/v1/write \
      -remoteWrite.tmpDataPath="$work/vmagent-$shard" -remoteWrite.flushInterval=1s \
      >"$work/vmagent-$shard.log" 2>&1 &
    kit_cleanup stop "$!"
  done
  # The rules' own series (recordings, alert state) go back into the store.
  ip netns exec "$hub" vmalert -rule="$work/rules.yml" \
    -rule="$repo/integrations/prometheus/accepted-duplicates.rules.yml" \
    -datasource.url=http://127.0.0.1:8428 -remoteWrite.url=http://127.0.0.1:8428 \
    -remoteWrite.flushInterval=1s -notifier.url=http://127.0.0.1:9093 \
    -evaluationInterval=2s -httpListenAddr=127.0.0.1:8880 >"$work/vmalert.log" 2>&1 &
  kit_cleanup stop "$!"
}

# scale_api PORT PATH: an answer from inside the hub.
scale_api() { ip netns exec "$hub" curl -fsS --max-time 10 "http://127.0.0.1:$1/$2"; }

# scale_firing: the alerts Alertmanager holds, one line each as firing() has them.
scale_firing() {
  scale_api 9093 api/v2/alerts | jq -r '.[] | select(.status.state == "active") | .labels |
    [.alertname, .instance,
     (if .field then "\(.field)=\(.[.field])" elif .job then "job=\(.job)" else "reason=\(.reason)" end)] | join(" ")' |
    sort
}

scale_check() {
  phase "the same boards through two vmagent shards, VictoriaMetrics, vmalert and Alertmanager"
  local shard got deadline
  for shard in 0 1; do
    check "vmagent shard $shard scrapes its half of the boards" $(((${#targets[@]} + shard) / 2)) \
      "$(scale_api "843$shard" api/v1/targets | jq '[.data.activeTargets[] | select(.labels.job == "fleet")] | length')"
  done
  # Boards sharing a value, scraped by different shards (the pairs are
  # planted side by side, and the shards take every other board).
  local split
  split=$(printf '%s\n' "$expected" | awk 'NR == FNR { n = split($0, t, "\""); for (i = 2; i <= n; i += 2) first[t[i]] = 1; next }
    /^TarnInfoShared/ { s[$3] = s[$3] " " ($2 in first ? 0 : 1) }
    END { for (v in s) if (s[v] ~ /0/ && s[v] ~ /1/) n++; print n + 0 }' "$work/vmagent-0.yml" -)
  check_run "some shared values are held by boards of both shards ($split)" test "$split" -gt 0
  deadline=$((SECONDS + 180))
  until got=$(scale_firing 2>/dev/null) && [ "$got" = "$expected" ] || ((SECONDS >= deadline)); do sleep 2; done
  check "Alertmanager holds exactly the alerts the one Prometheus fires" "$expected" "$got"
  sleep 6
  check "and nothing else three evaluations later" "$expected" "$(scale_firing)"
  scale_api 8880 api/v1/rules >"$work/vmalert-rules.json" 2>&1 || true
  check "no rule failed to evaluate on vmalert" "ok" \
    "$(jq -r '[.data.groups[] | (.rules // [])[] | select(.lastError != "" and .lastError != null)] |
      if length == 0 then "ok" else map("\(.name): \(.lastError)") | join("; ") end' "$work/vmalert-rules.json" 2>&1 ||
      head -c 300 "$work/vmalert-rules.json")"
}
