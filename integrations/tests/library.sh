#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS busybox dash jq
# values.sh as a library and as the field treats it, under busybox sh, dash
# and bash: the example of integrations.md runs as shown; settings lines
# that name a key in another form are warned about, naming the line;
# TARN_OMIT_FIELDS leaves its fields out of every integration; a board name
# SWUpdate would refuse is refused; the writers say in one line what failed
# on a full or read-only file system and keep the old file; and a writer
# stopped by a signal at any moment leaves no temporary file behind.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin library
read_expected
make_banks

lib=$STAGE/usr/lib/tarn-info
textfile=$lib/prometheus-textfile
hwrevision=$lib/swupdate-hwrevision
shells=("busybox sh" dash bash)
docs=$(dirname "$0")/../../docs/integrations.md

phase "the documented example"
# The sh block after "### An example" in the library's section, and the
# block after it that shows what it prints.
block() {
  awk -v want="$1" '/^### An example/ { state = 1; next }
    state == 1 && /^```sh$/ { state = 2; next }
    state == 2 && /^```$/ { state = 3; next }
    state == 3 && /^```$/ { state = 4; next }
    state == 4 && /^```$/ { exit }
    state == want { print }' "$docs"
}
example=$(block 2)
want=$(block 4)
[[ -n $example && -n $want ]] || die "no example in $docs"
printf '%s\n' "$example" >"$WORK/example.sh"
bank digi-cc6
for shell in "${shells[@]}"; do
  rc=0
  # shellcheck disable=SC2086 # the shell's words
  out=$(ROOTFS_BASE=$root $shell "$WORK/example.sh" 2>&1) || rc=$?
  check "$shell: the example in integrations.md prints what the page shows" "0|$want" "$rc|$out"
done

phase "settings lines in other forms"
bom=$(printf '\357\273\277')
# Cases: name|file text|want board line (the file) or "no file"|want stderr
settings_cases=(
  "export|export TARN_BOARD_NAME=acme\n|no file|swupdate-hwrevision: CONF line 1 is not TARN_BOARD_NAME=VALUE from its first character, ignored: export TARN_BOARD_NAME=acme
swupdate-hwrevision: TARN_BOARD_NAME is not set in CONF; no OUT written"
  "indented|# boards\n  TARN_BOARD_NAME=acme\n|no file|swupdate-hwrevision: CONF line 2 is not TARN_BOARD_NAME=VALUE from its first character, ignored:   TARN_BOARD_NAME=acme
swupdate-hwrevision: TARN_BOARD_NAME is not set in CONF; no OUT written"
  "tab|\tTARN_BOARD_NAME=acme\nTARN_BOARD_NAME=kept\n|kept $hw_variant|swupdate-hwrevision: CONF line 1 is not TARN_BOARD_NAME=VALUE from its first character, ignored: \\tTARN_BOARD_NAME=acme"
  "byte order mark|${bom}TARN_BOARD_NAME=acme\n|no file|swupdate-hwrevision: CONF line 1 starts with a UTF-8 byte order mark, so it is not TARN_BOARD_NAME=VALUE, ignored: TARN_BOARD_NAME=acme
swupdate-hwrevision: TARN_BOARD_NAME is not set in CONF; no OUT written"
  "NUL byte|TARN_BOARD_NAME=ab\0cd\n|no file|swupdate-hwrevision: CONF line 1 holds a NUL byte, ignored: TARN_BOARD_NAME=ab\\x01cd
swupdate-hwrevision: TARN_BOARD_NAME is not set in CONF; no OUT written"
  "control character|TARN_BOARD_NAME=ac\rme\n|no file|swupdate-hwrevision: TARN_BOARD_NAME \"ac\\rme\" in CONF is not one word of letters, digits, \".\", \"-\" and \"_\"; no OUT written"
  "256 characters|TARN_BOARD_NAME=$(printf 'b%.0s' $(seq 256))\n|no file|swupdate-hwrevision: TARN_BOARD_NAME in CONF is 256 characters long; SWUpdate takes at most 255; no OUT written"
  "255 characters|TARN_BOARD_NAME=$(printf 'b%.0s' $(seq 255))\n|$(printf 'b%.0s' $(seq 255)) $hw_variant|"
  "a comment and a longer name|#TARN_BOARD_NAME=old\nTARN_BOARD_NAMES=other\nTARN_BOARD_NAME=acme\n|acme $hw_variant|"
)
for shell in "${shells[@]}"; do
  for case in "${settings_cases[@]}"; do
    IFS='|' read -r name text want_file want_err <<<"${case%%$'\n'*}"
    [[ $case != *$'\n'* ]] || want_err+=$'\n'"${case#*$'\n'}"
    conf=$WORK/settings.conf out=$WORK/out/hwrevision
    rm -rf "$WORK/out" && mkdir "$WORK/out"
    # shellcheck disable=SC2059 # the text holds the escapes
    printf "$text" >"$conf"
    want_err=${want_err//CONF/$conf}
    want_err=${want_err//OUT/$out}
    rc=0
    # shellcheck disable=SC2086 # the shell's words
    ROOTFS_BASE=$SAMPLE_ROOT $shell "$hwrevision" "$out" "$conf" >/dev/null 2>"$WORK/err" || rc=$?
    check "$shell: settings, $name" "$want_file|$want_err" \
      "$(cat "$out" 2>/dev/null || echo no file)|$(cat "$WORK/err")"
  done
done

phase "TARN_OMIT_FIELDS"
# Each integration on the Digi CC6 (whose MAC words hold Digi's hardware ID)
# and on the sample, with mac_addr, then cpu_id and serial_num, left out in
# the installed settings file.
fact=$STAGE/etc/ansible/facts.d/tarn_info.fact
inventory=$STAGE/usr/share/mender/inventory/mender-inventory-tarn-info
identity=$STAGE/usr/share/tarn-info/mender-device-identity
rauc=$lib/rauc-system-info
settings=$WORK/omit.conf
# Cases: bank|TARN_OMIT_FIELDS|fields kept
omit_cases=(
  "digi-cc6|mac_addr|cpu_id reg_id"
  "sample|cpu_id serial_num|reg_id hw_variant mac_addr"
  "sample|mac_addr  bogus|cpu_id reg_id hw_variant serial_num"
)
for case in "${omit_cases[@]}"; do
  IFS='|' read -r name omitted kept <<<"$case"
  if [[ $name == sample ]]; then
    root=$SAMPLE_ROOT
    bank_values sample
  else
    bank "$name"
  fi
  printf 'TARN_BOARD_NAME=tarn-test\nTARN_OMIT_FIELDS="%s"\n' "$omitted" >"$settings"
  own=$kept
  want_json=$(ROOTFS_BASE=$root tarn-info --json | jq -S -c --arg own "$own" \
    'with_entries(select(.key as $k | $own | split(" ") | index($k)))')
  labels=$(own_lines ',%s="%s"')
  for shell in "${shells[@]}"; do
    label="$shell, $name without $omitted"
    # on_case CMD...: CMD on this case's root with its settings file.
    on_case() { ROOTFS_BASE=$root with_settings "$settings" "$@"; }
    rc=0
    # shellcheck disable=SC2086 # the shell's words
    out=$(on_case $shell "$fact" 2>"$WORK/err") || rc=$?
    check "$label: Ansible fact" "0|$want_json" "$rc|$(jq -S -c . <<<"$out" 2>&1)"
    if [[ $omitted == *bogus* ]]; then
      check_contains "$label: the unknown word is named" \
        "tarn_info.fact: TARN_OMIT_FIELDS in /etc/default/tarn-info names \"bogus\", which is no field" "$(cat "$WORK/err")"
    fi
    # shellcheck disable=SC2086 # the shell's words
    out=$(on_case $shell "$inventory" 2>/dev/null) || true
    check "$label: Mender inventory" "$(own_lines 'tarn_%s=%s\n')" "$out"
    rm -rf "$WORK/textfile" && mkdir "$WORK/textfile"
    # shellcheck disable=SC2086 # the shell's words
    on_case $shell "$textfile" "$WORK/textfile" 2>/dev/null || true
    check "$label: node exporter metric" "tarn_info{${labels#,}} 1" "$(sed -n 3p "$WORK/textfile/tarn_info.prom")"
    rc=0
    # shellcheck disable=SC2086 # the shell's words
    out=$(on_case $shell "$identity" 2>"$WORK/err") || rc=$?
    if is_own cpu_id; then
      check "$label: Mender identity" "0|cpu_id=${value[cpu_id]}" "$rc|$out"
    else
      check "$label: Mender identity refuses, saying why" \
        "1||mender-device-identity: cpu_id ${value[cpu_id]} is left out by TARN_OMIT_FIELDS in /etc/default/tarn-info, so it cannot identify this board" \
        "$rc|$out|$(cat "$WORK/err")"
    fi
    board_id || id=
    want=""
    if [[ -n $id ]]; then want="RAUC_SYSTEM_SERIAL=$id"$'\n'; fi
    if is_own hw_variant; then want+="RAUC_SYSTEM_VARIANT=${value[hw_variant]}"; fi
    # shellcheck disable=SC2086 # the shell's words
    out=$(on_case $shell "$rauc" 2>/dev/null) || true
    check "$label: RAUC handler" "${want%$'\n'}" "$out"
    # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
    out=$(on_case unshare --uts sh -c 'hostname localhost && "$@" >/dev/null 2>&1; uname -n' sh \
      $shell "$lib/set-hostname") || true
    check "$label: host name" "${id:+imx-$id}" "${out#localhost}"
  done
done

phase "write failures"
# A full file system (a tmpfs of one page, filled) and a read-only one: one
# line with the script's name, what failed and that the old file is kept.
# shellcheck disable=SC2016 # expanded by the inner shell
for shell in "${shells[@]}"; do
  for fault in full read-only; do
    rc=0
    # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
    result=$(ROOTFS_BASE=$SAMPLE_ROOT unshare --mount --propagation private bash -c '
      fault=$1 dir=$2
      shift 2
      mkdir -p "$dir" && mount -t tmpfs -o size=8k tarn-full "$dir" || exit
      printf "old\n" >"$dir/tarn_info.prom"
      if [[ $fault == full ]]; then
        head -c 64k /dev/zero >"$dir/filler" 2>/dev/null || true
      else
        mount -o remount,ro "$dir" || exit
      fi
      rc=0
      "$@" "$dir" 2>"$dir.err" || rc=$?
      printf "%s|%s|%s|%s" "$rc" "$(cat "$dir/tarn_info.prom")" "$(cd "$dir" && ls -A | tr "\n" " ")" "$(cat "$dir.err")"
      ' fault "$fault" "$WORK/fs-$fault" $shell "$textfile") || rc=$?
    file=$WORK/fs-$fault/tarn_info.prom
    if [[ $fault == full ]]; then
      why="prometheus-textfile: cannot write $file: writing $WORK/fs-$fault/.tarn_info.prom.??????"
      why+=" failed (is the file system full?); the old $file is kept"
      want_files="filler tarn_info.prom "
    else
      why="prometheus-textfile: cannot write $file: cannot make a new file in $WORK/fs-$fault: Read-only file system; the old $file is kept"
      want_files="tarn_info.prom "
    fi
    # shellcheck disable=SC2053 # the temporary name is a pattern
    if [[ $result == "1|old|$want_files|"$why ]]; then
      pass "$shell: a $fault file system: one line, the old file kept, nothing left"
    else
      fail "$shell: a $fault file system: one line, the old file kept, nothing left" "expected:" "1|old|$want_files|$why" "got:" "$result"
    fi
  done
done

phase "the caller's traps"
# tarn_replace sets no trap: the caller's stay as they were, on success and
# on a failure.
for shell in "${shells[@]}"; do
  # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
  out=$($shell -c '. "$1"
    trap "echo mine" EXIT
    trap "echo term" TERM
    before=$(trap)
    tarn_replace "$2/traps.out" text
    tarn_replace "$2/no-such-folder/traps.out" text 2>/dev/null || :
    [ "$(trap)" = "$before" ] && echo same' sh "$lib/values.sh" "$WORK") || true
  check "$shell: tarn_replace leaves the caller's traps alone" "same
mine" "$out"
done

phase "chip_uid and the MAC cell"
# The kernel's files of an i.MX8M-class board below a root copy, on the
# imx8mp bank: soc_id, serial_number (printf's format, "-" for none) and the
# fuse device's cells (NAME=HEX ..., "-" for none); what the rule makes of
# them (its own fields, chip_uid, mac_addr and where it came from), what it
# says of chip_uid and mac_addr, and the Mender identity's line.
#   NAME|SOC_ID|SERIAL_NUMBER|CELLS|OWN|CHIP_UID|MAC|SAID|IDENTITY
uid=0123456789ABCDEF
cell="mac-address@90,0=022233445566 mac-address@96,0=0a0b0c0d0e0f"
uid_cases=(
  "16 digits|i.MX8MP|$uid\n|$cell|mac_addr chip_uid|$uid|02:22:33:44:55:66 from cell||chip_uid=$uid"
  "32 digits|i.MX8MP|$uid$uid\n|$cell|mac_addr chip_uid|$uid$uid|02:22:33:44:55:66 from cell||chip_uid=$uid$uid"
  "no line end|i.MX8MP|$uid|-|chip_uid|$uid|00:12:34:56:78:9a from fuses|mac_addr 00:12:34:56:78:9a is not the board's own: the i.MX8MP keeps other fuse words there|chip_uid=$uid"
  "lower case|i.MX8MP|0123456789abcdef\n|$cell|mac_addr|0123456789abcdef|02:22:33:44:55:66 from cell|chip_uid 0123456789abcdef is not in the form the kernel prints (16 or 32 upper-case hex digits)|"
  "17 digits|i.MX8MP|${uid}0\n|$cell|mac_addr|${uid}0|02:22:33:44:55:66 from cell|chip_uid ${uid}0 is not in the form the kernel prints (16 or 32 upper-case hex digits)|"
  "blank|i.MX8MP|0000000000000000\n|mac-address@90,0=000000000000||0000000000000000|00:00:00:00:00:00 from cell|mac_addr 00:00:00:00:00:00 is blank (never burnt: every byte 0x00)
chip_uid 0000000000000000 is blank (never burnt: all 0)|"
  "read-locked|i.MX8MP|01234567BADABADA\n|mac-address@90,0=badabadabada||01234567BADABADA|ba:da:ba:da:ba:da from cell|mac_addr ba:da:ba:da:ba:da is read-locked (its fuse word reads 0xBADABADA)
chip_uid 01234567BADABADA is read-locked (BADABADA in it)|"
  "one MAC word locked|i.MX8MP|$uid\n|mac-address@90,0=bada33445566|chip_uid|$uid|ba:da:33:44:55:66 from cell|mac_addr ba:da:33:44:55:66 is read-locked (its fuse word reads 0xBADABADA)|chip_uid=$uid"
  "no serial_number|i.MX8MP|-|$cell|mac_addr||02:22:33:44:55:66 from cell||"
  "cell too short|i.MX8MP|$uid\n|mac-address@90,0=02223344|chip_uid|$uid|00:12:34:56:78:9a from fuses|mac_addr 00:12:34:56:78:9a is not the board's own: the i.MX8MP keeps other fuse words there|chip_uid=$uid"
  "i.MX8MM: cpu_id names it|i.MX8MM|$uid\n|$cell|cpu_id mac_addr|$uid|02:22:33:44:55:66 from cell||cpu_id=0000000189abcdef"
  "i.MX6Q: the fixed layout holds all|i.MX6Q|$uid\n|$cell|cpu_id reg_id hw_variant serial_num mac_addr|$uid|00:12:34:56:78:9a from fuses||cpu_id=0000000189abcdef"
)
identity=$STAGE/usr/share/tarn-info/mender-device-identity
for entry in "${uid_cases[@]}"; do
  IFS='|' read -r name soc serial cells want_own want_uid want_mac want_said want_identity <<<"$entry"
  want_said=${entry#*|*|*|*|*|*|*|}
  want_said=${want_said%|*}
  root=$WORK/uid/${name// /-}
  mkdir -p "$root/sys/bus/nvmem/devices/imx-ocotp0/cells" "$root/sys/devices/soc0"
  fuse_bank_make imx8mp "$root/sys/bus/nvmem/devices/imx-ocotp0/nvmem"
  printf '%s\n' "$soc" >"$root/sys/devices/soc0/soc_id"
  # shellcheck disable=SC2059 # the case's format
  [[ $serial == - ]] || printf "$serial" >"$root/sys/devices/soc0/serial_number"
  if [[ $cells != - ]]; then
    for one in $cells; do
      printf '%s' "${one#*=}" | xxd -r -p >"$root/sys/bus/nvmem/devices/imx-ocotp0/cells/${one%%=*}"
    done
  fi
  for shell in "${shells[@]}"; do
    rc=0
    # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
    out=$(ROOTFS_BASE=$root $shell -c '. "$1"
      tarn_read cpu_id reg_id hw_variant serial_num mac_addr chip_uid || exit
      tarn_own_fields cpu_id reg_id hw_variant serial_num mac_addr chip_uid 2>"$2"
      printf "%s|%s|%s from %s" "$tarn_fields" "$tarn_chip_uid" "$tarn_mac_addr" "$tarn_mac_source"' \
      sh "$lib/values.sh" "$WORK/said") || rc=$?
    said=$(sed -n 's/^tarn-info: left out: \(\(chip_uid\|mac_addr\) .*\)/\1/p' "$WORK/said")
    check "$shell chip_uid, $name: own fields, chip_uid, mac_addr, what it says" \
      "0|$want_own|$want_uid|$want_mac|$want_said" "$rc|$out|$said"
    rc=0
    out=$(ROOTFS_BASE=$root $shell "$identity" 2>/dev/null) || rc=$?
    check "$shell chip_uid, $name: the Mender identity" "$([[ -n $want_identity ]] && echo 0 || echo 1)|$want_identity" "$rc|$out"
  done
done

phase "signals"
# A writer stopped by SIGTERM to its process group (as systemd stops a
# service) at any moment leaves no temporary file; the old file or the whole
# new one stays.
rounds=40
for shell in "${shells[@]}"; do
  for writer in textfile hwrevision; do
    dir=$WORK/signals
    rm -rf "$dir" && mkdir "$dir"
    if [[ $writer == textfile ]]; then
      args=("$textfile" "$dir")
    else
      args=("$hwrevision" "$dir/hwrevision" "$WORK/board.conf")
    fi
    printf 'TARN_BOARD_NAME=tarn-test\n' >"$WORK/board.conf"
    left=
    for ((round = 0; round < rounds; round++)); do
      # shellcheck disable=SC2086 # the shell's words
      ROOTFS_BASE=$SAMPLE_ROOT setsid $shell "${args[@]}" >/dev/null 2>&1 &
      pid=$!
      sleep "0.00$((round % 10))"
      kill -TERM -- "-$pid" 2>/dev/null || true
      wait "$pid" || true
      left+=$(cd "$dir" && find . -name '.*.??????' -printf '%f ')
    done
    check "$shell $writer: stopped by SIGTERM $rounds times at moments 0 to 9 ms in, no temporary file left" "" "$left"
  done
done

finish
