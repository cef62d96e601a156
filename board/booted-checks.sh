# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The booted board's checks of one running board, sourced by
# .ci/booted-board.sh after expect has set the want_ values: what
# board/facts.sh printed on the board (fact NAME), what Ansible and the node
# exporter give from the host, and what the board sent by DHCP (the capture).
# The want_ values, dir, work, the ports and the machine come from there.
# shellcheck disable=SC2154

# fact NAME: one fact of this boot, as board/facts.sh printed it.
fact() { cat "$dir/facts/$1" 2>/dev/null; }

# show NAME TEXT: what a check looked at, indented.
show() { printf '%s\n' "${2:-(nothing)}" | sed "s/^/    $1: /"; }

# before NAME EARLIER LATER: passes when the time stamp EARLIER came before
# LATER (facts at.EARLIER and at.LATER, microseconds since boot), both set.
before() {
  local first second
  first=$(fact "at.$2") second=$(fact "at.$3")
  if ((${first:-0} > 0 && ${second:-0} >= ${first:-0})); then
    pass "$name: $1"
  else
    fail "$name: $1" "$2 at ${first:-?} us, $3 at ${second:-?} us"
  fi
}

# dhcp FIELD: the value of FIELD (Hostname, Client-ID) in the board's first
# DHCP Discover or Request in the capture.
dhcp() {
  tcpdump -n -vvv -r "$dir/dhcp.pcap" 'udp dst port 67' 2>/dev/null |
    sed -n "s/^[[:space:]]*$1 ([0-9]*), length [0-9]*: //p" | head -n 1 | tr -d '"'
}

check_boot() {
  # In the pipeline's subshell: a command that fails fails its check only.
  set +e
  local name=$1 unit got
  check "$name: boot reached multi-user.target, no job left, no emergency or rescue mode" \
    "active inactive inactive||" \
    "$(fact targets | tr '\n' ' ' | sed 's/ $//')|$(fact jobs)|$(grep -i -e 'emergency mode' -e 'rescue mode' "$dir/serial.log")"
  show state "$(fact state)"
  show "systemd-analyze time" "$(fact analyze-time)"
  check "$name: udev loaded nvmem-imx-ocotp and it bound the bank's node, nothing else loads it" \
    "live
/sys/devices/platform/soc/2100000.bus/${machine_bank_base#0x}.efuse/imx-ocotp0" "$(fact driver)"
  check "$name: the fuse device's unit, as 60-tarn-info.rules names it, is active, its wait bounded to 30 s" \
    "active
30s" "$(fact fuse-device)"
  show "fuse device" "$(fact fuse-device-unit)"

  # Each unit's result: success, exit-code 1 (with the tool's diagnostic in
  # its journal when the read was refused), or masked.
  for unit in hostname textfile hwrevision; do
    got=$(fact "tarn-info-$unit.result")
    case ${want_unit[$unit]} in
      success) check "$name: tarn-info-$unit.service ended with status 0" "success 0 loaded " "$got" ;;
      masked) check "$name: tarn-info-$unit.service is masked" "success 0 masked " "$got" ;;
      failed) check "$name: tarn-info-$unit.service failed with status 1" "exit-code 1 loaded " "$got" ;;
    esac
    if [[ $want_refused == yes ]]; then
      check_contains "$name: journalctl -u tarn-info-$unit.service shows the tool's diagnostic" \
        "$refused" "$(fact "tarn-info-$unit.journal")"
    fi
    # Each ran its wait for the fuse file first, which found it (status 0):
    # the wait works, and it is the file's, not udev's.
    if [[ ${want_unit[$unit]} != masked ]]; then
      check_contains "$name: tarn-info-$unit.service waited for the fuse file and found it" \
        "argv[]=/usr/lib/tarn-info/wait-for-fuses ;" \
        "$(fact "tarn-info-$unit.wait")"
      check_contains "$name: tarn-info-$unit.service's fuse wait ended with status 0" \
        "code=exited ; status=0 }" "$(fact "tarn-info-$unit.wait")"
    fi
    show "tarn-info-$unit.service" "$(fact "tarn-info-$unit.journal")"
    # The board's own systemd scores the unit's sandbox; 2.0 or less.
    got=$(fact "tarn-info-$unit.security")
    if [[ ${want_unit[$unit]} == masked ]]; then
      :
    elif awk '{ for (i = 1; i < NF; i++) if ($i ~ /:$/ && $(i + 1) + 0 <= 2.0 && $(i + 1) ~ /^[0-9.]+$/) found = 1 }
      END { exit !found }' <<<"$got"; then
      pass "$name: systemd-analyze security scores tarn-info-$unit.service 2.0 or less: ${got#*: }"
    else
      fail "$name: systemd-analyze security scores tarn-info-$unit.service 2.0 or less" "$got"
    fi
  done
  check "$name: systemd logged no problem with the package's units" "" "$(fact unit-problems)"
  check "$name: systemctl --failed lists ${want_failed:-nothing}" "$want_failed" \
    "$(fact failed | awk '{ print $1 }' | sort | tr '\n' ' ' | sed 's/ $//')"
  show "systemctl --failed" "$(fact failed)"

  # The read-only root: nothing can be written under /etc, where only the
  # machine ID is mounted over.
  check "$name: the root is mounted read-only, only /etc/machine-id is mounted below /etc" \
    "ro|$want_etc_mounts" "$(fact root-options | cut -d, -f1)|$(fact etc-mounts)"

  # The site key: not in the image, on the board's data partition, behind
  # an absolute link.
  check "$name: the data partition is on /data, the site key behind /etc/tarn-info -> /data/tarn-info" \
    "ext4 rw
/data/tarn-info
0 600 regular file" "$(fact data)"

  # The machine ID: derived from cpu_id with the image's site key, else
  # systemd's random one and the line saying why.
  local id
  id=$(fact machine-id)
  if [[ -n $want_machine_id ]]; then
    check "$name: /etc/machine-id is HMAC-SHA256 of cpu_id with the site key, bound from /run" \
      "$want_machine_id|tmpfs" "$id|$(fact machine-id-mount | awk '{ print $2 }')"
    check_contains "$name: machine-id-setup says where the ID came from" \
      "machine-id-setup: machine ID derived from cpu_id with the site key, bound over ${want_root}etc/machine-id" \
      "$(fact machine-id-lines)"
    check_lacks "$name: systemd did not make one up" "Initializing machine ID from random generator" \
      "$(fact machine-id-lines)"
    # Derived once, by the one path that ran (the initramfs's or the
    # wrapper's), and no line that contradicts it.
    check "$name: the ID was derived once, and no line says it was left to the init system" "1|0" \
      "$(fact machine-id-lines | grep -c '^machine-id-setup: machine ID derived ')|$(fact machine-id-lines |
        grep -c 'left to the init system')"
  else
    check "$name: machine-id-setup says why it derived no ID (or did not run), systemd made one up" \
      "${want_machine_id_line:+machine-id-setup: $want_machine_id_line; the machine ID is left to the init system
}Initializing machine ID from random generator." "$(fact machine-id-lines)"
    if [[ $id =~ ^[0-9a-f]{32}$ ]]; then
      pass "$name: /etc/machine-id is systemd's: $id"
    else
      fail "$name: /etc/machine-id is systemd's" "$id"
    fi
  fi
  printf '%s\n' "$id" >"$dir/machine-id"
  # The check of the real init: it ran on every boot, and spoke only where
  # no machine-id-setup ran.
  check "$name: tarn-info-machine-id-check.service ran, saying ${want_check_line:-nothing}" \
    "success 0 loaded |$want_check_line" "$(fact machine-id-check.result)|$(fact machine-id-check.journal)"
  # Through init=, the wrapper mounts what it needs itself, /dev included.
  if [[ $want_root == / ]]; then
    check_lacks "$name: the wrapper wrote nothing to a /dev it had not mounted" "cannot create /dev" \
      "$(tr -d '\r' <"$dir/serial.log")"
  fi
  # Without /sbin/init the wrapper takes the kernel's next, /etc/init here,
  # and says so.
  if [[ $want_fallback == yes ]]; then
    check_contains "$name: without /sbin/init the wrapper ran /etc/init, saying so in the journal" "/etc/init" \
      "$(fact init-lines)"
    show "lines naming /sbin/init" "$(fact init-lines)"
  fi
  show journal "$(fact boot-journal)"

  # The host name, when it was set, and what DHCP announced.
  check "$name: uname -n shows the host name $want_hostname" "$want_hostname" "$(fact hostname)"
  if [[ ${want_unit[hostname]} == success ]]; then
    before "the host name was set before network-pre.target" hostname-end network-pre
    # What the unit holds sysinit.target for: nothing when sysinit.target
    # came later than 0.1 s after it (another unit was the last one); when
    # it was the last, at most the time from local-fs.target, which
    # sysinit.target waits for anyway, to its end (its wait for the fuse
    # device and its run).
    local held end local_fs sysinit
    end=$(fact at.hostname-end) local_fs=$(fact at.local-fs) sysinit=$(fact at.sysinit)
    if ((${end:-0} <= 0 || ${local_fs:-0} <= 0 || ${sysinit:-0} <= 0)); then
      held=unknown
    elif ((sysinit - end > 100000)); then
      held=0
    else
      held=$((end - local_fs))
    fi
    if [[ $held != unknown ]] && ((held <= 3000000)); then
      pass "$name: the host name unit held sysinit.target at most 3 s: $held us (it ended at $end us, sysinit.target at $sysinit us)"
    else
      fail "$name: the host name unit held sysinit.target at most 3 s" \
        "held $held us: it ended at ${end:-?} us, local-fs.target at ${local_fs:-?} us, sysinit.target at ${sysinit:-?} us"
    fi
  fi
  local announced client
  announced=$(dhcp Hostname) client=$(dhcp Client-ID)
  check "$name: DHCP Discover carries option 12, the host name" "${want_dhcp_name:-(none)}" "${announced:-(none)}"
  printf '%s\n' "$client" >"$dir/client-id"
  show "DHCP client identifier" "$client"

  # Ansible, from this machine over ssh, as a fleet gathers facts.
  # The board's home is read-only: Ansible's files there go to /tmp.
  got=$(HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TMP=/tmp/.ansible ANSIBLE_NOCOLOR=1 \
    ANSIBLE_HOST_KEY_CHECKING=False ANSIBLE_SSH_ARGS="-o UserKnownHostsFile=/dev/null -o LogLevel=ERROR" \
    timeout 600 ansible all -i "127.0.0.1:$qemu_ssh_port," -u root --private-key "$qemu_ssh_key" \
    -m setup -a filter=ansible_local 2>"$dir/ansible.err")
  got=$(sed '1s/^[^ ]* | SUCCESS => //' <<<"$got" | jq -S -c '.ansible_facts.ansible_local.tarn_info' 2>&1)
  check "$name: Ansible's ansible_local.tarn_info" "$want_fact" "$got"
  [[ $want_fact == "$got" ]] || show "Ansible's stderr" "$(cat "$dir/ansible.err")"

  # The node exporter, scraped from this machine.
  local metrics
  metrics=$(curl -sS --max-time 60 "http://127.0.0.1:$metrics_port/metrics")
  check "$name: the exporter serves node_textfile_scrape_error 0 and its own metrics" \
    "node_textfile_scrape_error 0|node_boot_time_seconds" \
    "$(grep '^node_textfile_scrape_error' <<<"$metrics")|$(grep -o -m 1 '^node_boot_time_seconds' <<<"$metrics")"
  check "$name: the exporter serves this boot's reading" "$want_metrics" "$(grep '^tarn_info' <<<"$metrics")"
  show tarn_info.prom "$(fact prom)"
  if [[ $want_refused == no ]]; then
    before "tarn_info.prom was written before the exporter started" textfile-end exporter-start
  fi

  # RAUC, whose service ran the handler at boot.
  got=$(fact rauc)
  if [[ $want_refused == yes ]]; then
    check "$name: rauc status fails and prints nothing" " status 1" "$got"
    check_contains "$name: RAUC reports the handler's failure" \
      "Failed to read system-info variables: Child process exited with code 1" "$(fact rauc-journal)"
  else
    check "$name: rauc status shows the variant (\"\" when it is not the board's own)" \
      "\"$want_variant\" status 0" "$(jq -c .variant <<<"${got% status *}" 2>&1) status ${got##* status }"
  fi

  # SWUpdate's hardware revision under /run, and Debian's swupdate on the
  # board: its service, and a check of an image with the same -H.
  check "$name: /run/tarn-info/hwrevision, no /etc/hwrevision" "$want_hwrevision|no /etc/hwrevision" \
    "$(fact hwrevision)"
  if [[ ${want_unit[hwrevision]} == success ]]; then
    before "the hardware revision was written before SWUpdate started" hwrevision-end swupdate-start
    check_contains "$name: SWUpdate's service took the revision from /run (-H)" \
      "Running on tarn-board Revision $want_variant" "$(fact swupdate-daemon)"
    got=$(fact swupdate.own)
    check_contains "$name: SWUpdate accepts an image for tarn-board $want_variant" "status 0" "$got"
    check_contains "$name: SWUpdate checked the board and revision" \
      "Hardware tarn-board Revision: $want_variant" "$got"
    got=$(fact swupdate.other)
    check_contains "$name: SWUpdate refuses an image for another revision" "status 1" "$got"
    check_contains "$name: with its own message" "SW not compatible with hardware" "$got"
  fi
}
