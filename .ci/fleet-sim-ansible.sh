# shellcheck shell=bash disable=SC2154 # work and stage are the sourcing step's
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The fleet step's Ansible part, sourced by .ci/fleet-sim.sh once the
# Prometheus part is done: the installed inventory playbook on 32 hosts, run
# by the real ansible-playbook. It uses the step's work folder ($work), its
# stage ($stage) and staged(), and the kit's checks.

phase "Ansible: the inventory playbook on 32 hosts"
# Each host is the local connection with a Python of its own that sets the
# host's ROOTFS_BASE, so the fact reads that host's bank. b032's Python
# does not exist: its facts run fails.
python3 .ci/fleet-sim-banks.py 32 "$work/hosts"
{
  printf '[boards]\n'
  while read -r index _ kind; do
    host=$(printf 'b%03d' "$index")
    python=$work/hosts/$host.python
    printf '#!/bin/sh\nROOTFS_BASE=%s exec /usr/bin/python3 "$@"\n' "$work/hosts/$host" >"$python"
    chmod 755 "$python"
    ((index == 32)) && python=$work/hosts/no-such-python
    printf '%s ansible_connection=local ansible_python_interpreter=%s tarn_kind=%s\n' "$host" "$python" "$kind"
  done <"$work/hosts/plan"
  printf '[unique]\n'
  awk '$3 !~ /-(pair|triple)$|^template$|^no-fuses$|^blank$|^erased$|^all-locked$/ && $1 != 32 { printf "b%03d\n", $1 }' \
    "$work/hosts/plan"
  printf '[blank]\n'
  awk '$3 ~ /^(blank|erased|all-locked)$/ { printf "b%03d\n", $1 }' "$work/hosts/plan"
} >"$work/hosts.ini"
# One accepted value, in the alert rules' file form: the serial number of
# the three boards that share one.
accepted_serial=$(awk '$3 == "serial-triple" { print 90000000 + $1; exit }' "$work/hosts/plan")
accepted_serial=$(printf '%010d' "$accepted_serial")
cat >"$work/accepted.rules.yml" <<EOF
groups:
  - name: tarn-info-accepted-duplicates
    rules:
      - record: tarn_info_accepted_duplicate
        expr: vector(1)
        labels: {field: serial_num, serial_num: "$accepted_serial", reason: "the CI's triple"}
EOF
check_run "the accepted duplicates load as rules" promtool check rules "$work/accepted.rules.yml"
playbook=$stage/usr/share/tarn-info/ansible/tarn-info-inventory.yml
check_run "the playbook is installed" cmp integrations/ansible/tarn-info-inventory.yml "$playbook"
# inventory HOSTS: runs the installed playbook on HOSTS, output in $work/run.
inventory() {
  rm -rf "$work/run"
  mkdir "$work/run"
  (
    cd "$work/run" &&
      HOME=$work/run ANSIBLE_LOCAL_TEMP=$work/run/tmp ANSIBLE_NOCOLOR=1 ANSIBLE_FORKS=8 \
        staged ansible-playbook -i "$work/hosts.ini" "$playbook" \
        -e tarn_hosts="$1" -e tarn_fact_path="$stage/etc/ansible/facts.d" \
        -e tarn_accepted_duplicates="${2:-$work/no-such-file}" >"$work/run/out" 2>&1
  )
}
# The pairs of hosts that share a value, from what was planted.
expected_pairs=$(awk '/^TarnInfoShared/ { split($2, a, "[.:]"); host = sprintf("b%03d", a[4] - 1)
    v = $3; if (!(v in hosts)) order[++n] = v; hosts[v] = hosts[v] " " host }
  END { for (i = 1; i <= n; i++) { c = split(hosts[order[i]], h, " "); split(order[i], fv, "=")
      for (x = 1; x <= c; x++) for (y = x + 1; y <= c; y++)
        print (h[x] < h[y] ? h[x] " and " h[y] : h[y] " and " h[x]) " share " fv[1] " " fv[2] } }' \
  "$work/hosts/expected" | sort)

# pairs_named: the pairs the failure names, one a line.
pairs_named() {
  grep -o '"msg": "Pairs of hosts that share a value ([0-9]*): [^.]*' "$work/run/out" |
    sed 's/.*share a value ([0-9]*): //' | tr ';' '\n' | sed 's/^ //' | sort
}
inventory all && status=0 || status=$?
check "the whole fleet: ansible-playbook fails" 2 "$status"
check "the failure names every pair of hosts that share a value, and no other" "$expected_pairs" "$(pairs_named)"
check_contains "the failure names the hosts without an identity, blank banks too" \
  "Hosts without an identity (12): b012, b013, b014, b015, b016, b017, b018, b019, b020, b027, b028, b032. See $work/run/tarn-info-inventory.csv." \
  "$(cat "$work/run/out")"
json=$work/run/tarn-info-inventory.json
check_run "the JSON inventory is JSON" jq -e . "$json"
check "the JSON inventory has a record for each host" 32 "$(jq length "$json")"
# Per host: the values the banks hold, "-" for a value left out.
check "the JSON inventory holds each host's own values, no others" "$(sed 's/^32 .*/32 - - -/' "$work/hosts/values")" \
  "$(jq -r '.[] | [(.host[1:] | tonumber), .cpu_id // "-", .serial_num // "-", .mac_addr // "-"] | join(" ")' "$json")"
# Per host: the fields left out and the first words of why.
check "the JSON inventory says which fields are left out and why" \
"b012 cpu_id hw_variant mac_addr reg_id serial_num: is blank
b016 cpu_id hw_variant mac_addr reg_id serial_num: is blank
b018 cpu_id hw_variant mac_addr reg_id serial_num: is read-locked
b021 serial_num: is read-locked
b024 hw_variant mac_addr reg_id serial_num: is not the board's own: the i.MX8MM keeps other fuse words there" \
  "$(jq -r '.[] | select(.host == ("b012", "b016", "b018", "b021", "b024")) |
    "\(.host) \(.left_out | keys | join(" ")): \(.left_out | [.[] | sub("^[^ ]* "; "") | sub(" [(].*"; "")] | unique | join(", "))"' "$json")"
# The first line: Ansible's failure text with the tool's diagnostic; the
# fact may add lines of its own.
check "a failed fact is recorded with the tool's diagnostic" \
  "failed: Failure executing fact script ($stage/etc/ansible/facts.d/tarn_info.fact), rc: 1, err: NVMem(ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) occurred with path \`$work/hosts/b027/sys/bus/nvmem/devices/imx-ocotp0/nvmem\`\" }))" \
  "$(jq -r '.[] | select(.host == "b027") | "\(.status): \(.error)"' "$json" | head -n 1)"
check "a host whose facts run failed is recorded so" \
  "failed: no facts: the host could not be reached or gathering its facts failed" \
  "$(jq -r '.[] | select(.host == "b032") | "\(.status): \(.error)"' "$json")"
# The CSV, read back with Python's csv module, holds what the JSON holds,
# one line a host (a line end in an error text becomes a space).
check "the CSV inventory holds what the JSON holds" "$(jq -c '[.[] | [.host, .status, .cpu_id // "", .reg_id // "",
    .hw_variant // "", .serial_num // "", .mac_addr // "", (.left_out | to_entries | map("\(.key): \(.value)") | join("; ")),
    (.error // "" | gsub("\n"; " "))]]' "$json")" \
  "$(python3 -c 'import csv, json, sys; r = list(csv.reader(open(sys.argv[1]))); print(json.dumps(r[1:], separators=(",", ":")) if r[0] == "host,status,cpu_id,reg_id,hw_variant,serial_num,mac_addr,left_out,error".split(",") else r[0])' "$work/run/tarn-info-inventory.csv")"
sed -n '/TASK \[Show the pairs/,/^$/p' "$work/run/out" | sed 's/^/    /'

check "a blank bank's host is recorded without an identity" \
  "no identity: no identity field: cpu_id: is blank" \
  "$(jq -r '.[] | select(.host == "b012") | "\(.status): \(.error)"' "$json" | sed 's/ [0-9a-f]* is blank.*/ is blank/')"

# With the accepted duplicates the triple's pairs are no failure, every
# other pair still is.
inventory all "$work/accepted.rules.yml" && status=0 || status=$?
check "an accepted serial number: ansible-playbook still fails on the rest" 2 "$status"
check "and names every pair but those sharing the accepted value" \
  "$(grep -v " share serial_num $accepted_serial\$" <<<"$expected_pairs")" "$(pairs_named)"

inventory unique && status=0 || status=$?
check "unique boards, read-locked serial numbers and unfitting banks: the playbook succeeds" 0 "$status"
check "and names no pair of hosts" 0 "$(grep -cE ' share (cpu_id|serial_num|mac_addr) ' "$work/run/out" || true)"
check "and writes a record for each of them" \
  "$(awk '$3 !~ /-(pair|triple)$|^template$|^no-fuses$|^blank$|^erased$|^all-locked$/ && $1 != 32' "$work/hosts/plan" | wc -l)" \
  "$(jq length "$work/run/tarn-info-inventory.json")"
# A play of blank banks alone: no fleet whose boards normally have an
# identity, so nothing is missing.
inventory blank && status=0 || status=$?
check "blank banks alone: the playbook succeeds" 0 "$status"

