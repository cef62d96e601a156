#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# ctest: LABELS root NEEDS busybox dash jq
# Every installed script passes shellcheck and, under busybox sh, dash and
# bash, prints exactly its consumer's format on the sample; on a missing fuse
# file, or a tool that gives a value too few, it prints nothing on stdout and
# fails. Without a fuse file it passes on exactly the tool's diagnostic line.
# On the banks of lib.sh (the real boards with their chips' soc_id, blank,
# erased, all-locked, one word read-locked, chips the layout does not fit) each leaves
# out exactly the values that are not the board's own. The two file writers
# neither follow nor remove what another run or user left in their folder,
# and the settings file is read as documented.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
kit_begin scripts
read_expected
make_banks

lib=$STAGE/usr/lib/tarn-info
fact=$STAGE/etc/ansible/facts.d/tarn_info.fact
inventory=$STAGE/usr/share/mender/inventory/mender-inventory-tarn-info
identity=$STAGE/usr/share/tarn-info/mender-device-identity
rauc=$lib/rauc-system-info
textfile=$lib/prometheus-textfile
hwrevision=$lib/swupdate-hwrevision
scripts=("$fact" "$inventory" "$identity" "$rauc" "$textfile" "$lib/set-hostname" "$hwrevision" "$lib/values.sh"
  "$STAGE/usr/lib/swupdate/conf.d/90-tarn-info-hwrevision")

for script in "${scripts[@]}"; do
  if out=$(shellcheck --shell=sh --severity=style -x -P "$lib" "$script" 2>&1); then
    pass "shellcheck ${script#"$STAGE"}"
  else
    fail "shellcheck ${script#"$STAGE"}" "$out"
  fi
done

# What each script prints on the sample.
declare -A expected=(
  [$fact]=$sample_json
  [$inventory]="tarn_cpu_id=$cpu_id
tarn_reg_id=$reg_id
tarn_hw_variant=$hw_variant
tarn_serial_num=$serial_num
tarn_mac_addr=$mac_addr"
  [$identity]="cpu_id=$cpu_id"
  [$rauc]="RAUC_SYSTEM_SERIAL=$serial_num
RAUC_SYSTEM_VARIANT=$hw_variant"
)
metric="# HELP tarn_info Identity of this board, read from its i.MX fuses by tarn-info.
# TYPE tarn_info gauge
tarn_info{cpu_id=\"$cpu_id\",reg_id=\"$reg_id\",hw_variant=\"$hw_variant\",serial_num=\"$serial_num\",mac_addr=\"$mac_addr\"} 1
$(read_success ' 1')"
failed_metric="$(read_success '{reason="no_fuse_file"} 0')"

# A stand-in for the tool that succeeds but gives one value fewer than asked
# for: no script may print a key without its value.
mkdir -p "$WORK/short/bin"
cat >"$WORK/short/bin/tarn-info" <<SH
#!/bin/sh
"$STAGE/usr/bin/tarn-info" "\$@" | sed '\$d'
SH
chmod 755 "$WORK/short/bin/tarn-info"

for shell in "busybox sh" dash bash; do
  for script in "${!expected[@]}"; do
    name="$shell ${script##*/}"
    rc=0
    out=$(ROOTFS_BASE=$SAMPLE_ROOT $shell "$script" 2>"$WORK/err") || rc=$?
    check "$name: sample, status" 0 "$rc"
    check "$name: sample, output" "${expected[$script]}" "$out"
    check "$name: sample, stderr" "" "$(cat "$WORK/err")"

    rc=0
    out=$(ROOTFS_BASE=$MISSING_ROOT $shell "$script" 2>"$WORK/err") || rc=$?
    check "$name: missing file, status" 1 "$rc"
    check "$name: missing file, no output" "" "$out"
    check "$name: missing file, the tool's diagnostic and the driver's line" \
      "$(missing_lines "${script##*/}")" "$(cat "$WORK/err")"

    rc=0
    # shellcheck disable=SC2086 # the shell's words
    out=$(ROOTFS_BASE=$SAMPLE_ROOT with_tool "$WORK/short/bin/tarn-info" $shell "$script" 2>/dev/null) || rc=$?
    if ((rc != 0)) && [[ -z "$out" ]]; then
      pass "$name: a value short, fails with no output"
    else
      fail "$name: a value short, fails with no output" "status $rc, output:" "$out"
    fi
  done

  name="$shell prometheus-textfile"
  dir=$WORK/textfile
  rm -rf "$dir" && mkdir -p "$dir"
  rc=0
  out=$(ROOTFS_BASE=$SAMPLE_ROOT $shell "$textfile" "$dir" 2>&1) || rc=$?
  check "$name: sample, status and output" "0:" "$rc:$out"
  check "$name: sample, metric file" "$metric" "$(cat "$dir/tarn_info.prom")"
  check "$name: sample, mode 0644, nothing else in the folder" "644 tarn_info.prom" \
    "$(stat -c %a "$dir/tarn_info.prom") $(ls -A "$dir")"
  rc=0
  out=$(ROOTFS_BASE=$MISSING_ROOT $shell "$textfile" "$dir" 2>"$WORK/err") || rc=$?
  check "$name: missing file, status and output" "1:" "$rc:$out"
  check "$name: missing file, the tool's diagnostic and the driver's line" \
    "$(missing_lines prometheus-textfile)" "$(cat "$WORK/err")"
  # The identity of an earlier run must not stay published: the file says
  # the read failed, and why, and holds no tarn_info.
  check "$name: missing file, the file holds only the failed read, no temporary file left" \
    "$failed_metric|tarn_info.prom" "$(cat "$dir/tarn_info.prom")|$(ls -A "$dir")"
  rc=0
  # shellcheck disable=SC2086 # the shell's words
  out=$(ROOTFS_BASE=$SAMPLE_ROOT with_tool "$WORK/short/bin/tarn-info" $shell "$textfile" "$dir" 2>&1) || rc=$?
  check "$name: a value short, fails, the file says the read was incomplete" \
    "1|$(read_success '{reason="incomplete"} 0')" "$rc|$(cat "$dir/tarn_info.prom")"
  rc=0
  out=$(ROOTFS_BASE=$SAMPLE_ROOT $shell "$textfile" "$WORK/no-such-folder" 2>&1) || rc=$?
  if ((rc != 0)) && [[ ! -e "$WORK/no-such-folder" ]]; then
    pass "$name: missing folder, fails"
  else
    fail "$name: missing folder, fails" "status $rc: $out"
  fi
done

# The rule looks for soc_id below the root the tool reads below: the root is
# taken from the path in the tool's diagnostic for a missing file. Not UTF-8
# (a stray byte, an overlong "/", a surrogate) means "/", as for the tool;
# "" is relative to the working directory.
roots=(/nowhere /nowhere/ "/nowh$(printf '\303\251')re" "/no$(printf '\377')where"
  "/no$(printf '\300\257')where" "/no$(printf '\355\240\200')where" "/no$(printf '\364\220\200\200')where")
for shell in "busybox sh" dash bash; do
  for base in "${roots[@]}" ""; do
    # shellcheck disable=SC2016 # backquotes of the diagnostic
    tool=$(cd / && { ROOTFS_BASE=$base tarn-info 2>&1 || true; } | sed -n 's/.*occurred with path `\(.*\)sys\/bus\/nvmem\/devices\/imx-ocotp0\/nvmem`.*/\1/p')
    [[ -n $base ]] || tool=
    # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
    rule=$(ROOTFS_BASE=$base $shell -c '. "$1"; _tarn_load_root; printf "%s\n" "$_tarn_root"' sh "$lib/values.sh")
    check "$shell: soc_id is looked for below the tool's root for ROOTFS_BASE=$(printf '%q' "$base")" \
      "$tool" "$rule"
  done
  # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
  rule=$(env -u ROOTFS_BASE $shell -c '. "$1"; _tarn_load_root; printf "%s\n" "$_tarn_root"' sh "$lib/values.sh")
  check "$shell: soc_id is looked for below / for ROOTFS_BASE unset" "/" "$rule"
done

# The banks: each script on each, in each shell.
printf 'TARN_BOARD_NAME=tarn-test\n' >"$WORK/board.conf"
for entry in "${banks[@]}"; do
  name=${entry%%|*}
  bank "$name"
  want_inventory=$(own_lines 'tarn_%s=%s\n')
  want_fact=$(ROOTFS_BASE=$root tarn-info --json | jq -S -c --arg own "$own" \
    'with_entries(select(.key as $k | $own | split(" ") | index($k)))')
  want_rauc=$(if board_id; then printf 'RAUC_SYSTEM_SERIAL=%s\n' "$id"; fi
    if is_own hw_variant; then printf 'RAUC_SYSTEM_VARIANT=%s\n' "${value[hw_variant]}"; fi)
  labels=$(own_lines ',%s="%s"')
  [[ -z $labels ]] || labels="{${labels#,}}"
  want_metric="tarn_info$labels 1"
  if chip_wide; then
    want_left_out="1|mender-inventory-tarn-info: left out: ${fields[*]}: not known to be the board's own: ${why#"is not known to be the board's own: "}"
  else
    want_left_out="$(for field in "${fields[@]}"; do if ! is_own "$field"; then echo x; fi; done | wc -l)|"
  fi
  if is_own cpu_id; then
    want_identity="0|cpu_id=${value[cpu_id]}|"
  else
    want_identity="1||mender-device-identity: cpu_id ${value[cpu_id]} $why, so it cannot identify this board"
  fi
  if is_own hw_variant; then
    want_hwrevision="0|tarn-test ${value[hw_variant]}"
  else
    want_hwrevision="1|no file"
  fi
  for shell in "busybox sh" dash bash; do
    label="$shell, $name"
    rc=0
    out=$(ROOTFS_BASE=$root $shell "$identity" 2>"$WORK/err") || rc=$?
    check "$label: identity: status, output, stderr" "$want_identity" "$rc|$out|$(cat "$WORK/err")"
    rc=0
    out=$(ROOTFS_BASE=$root $shell "$inventory" 2>"$WORK/err") || rc=$?
    check "$label: inventory: only the board's own values" "0|$want_inventory" "$rc|$out"
    if chip_wide; then
      got_left_out="$(wc -l <"$WORK/err")|$(cat "$WORK/err")"
    else
      got_left_out="$(grep -c ': left out: ' "$WORK/err" || true)|"
    fi
    check "$label: inventory: a line per value left out, one line for a reason of the chip's" \
      "$want_left_out" "$got_left_out"
    rc=0
    out=$(ROOTFS_BASE=$root $shell "$fact" 2>/dev/null) || rc=$?
    check "$label: Ansible fact: only the board's own values, valid JSON" "0|$want_fact" \
      "$rc|$(jq -S -c . <<<"$out" 2>&1)"
    rc=0
    out=$(ROOTFS_BASE=$root $shell "$rauc" 2>/dev/null) || rc=$?
    check "$label: RAUC handler: succeeds, only the board's own values" "0|$want_rauc" "$rc|$out"
    rm -rf "$WORK/textfile" && mkdir "$WORK/textfile"
    rc=0
    ROOTFS_BASE=$root $shell "$textfile" "$WORK/textfile" 2>/dev/null || rc=$?
    check "$label: metric: only the board's own values as labels, the read a success" \
      "0|$want_metric|tarn_info_read_success 1" \
      "$rc|$(sed -n 3p "$WORK/textfile/tarn_info.prom")|$(sed -n 6p "$WORK/textfile/tarn_info.prom")"
    rm -f "$WORK/hwrevision"
    rc=0
    ROOTFS_BASE=$root $shell "$hwrevision" "$WORK/hwrevision" "$WORK/board.conf" >/dev/null 2>&1 || rc=$?
    check "$label: hwrevision: written only from the board's own hw_variant" "$want_hwrevision" \
      "$rc|$(cat "$WORK/hwrevision" 2>/dev/null || echo no file)"
  done
done

# Both writers make their temporary file with mktemp. The old name,
# tarn_info.prom.PID, could be planted beforehand: a symlink there (the PID
# is known, since exec keeps it) was followed, a FIFO hung the run, a stale
# file failed it and was then removed. Now each stays as it was, untouched,
# and the run succeeds; a symlink at the target itself is written through
# (a read-only root links /etc/hwrevision to writable storage): the link
# stays and its target gets the text. Keep such folders writable by root only.
bank one-word
ROOTFS_BASE=$root "$textfile" "$WORK" 2>/dev/null && mv "$WORK/tarn_info.prom" "$WORK/through-textfile"
printf 'tarn-test %s\n' "${value[hw_variant]}" >"$WORK/through-hwrevision"
for writer in textfile hwrevision; do
  for shell in "busybox sh" dash bash; do
    for planted in symlink fifo stale target-symlink; do
      dir=$WORK/planted
      rm -rf "$dir" "$WORK/victim" && mkdir -p "$dir"
      printf 'victim\n' >"$WORK/victim"
      if [[ $writer == textfile ]]; then
        target=$dir/tarn_info.prom
        args=("$textfile" "$dir")
      else
        target=$dir/hwrevision
        args=("$hwrevision" "$target" "$WORK/board.conf")
      fi
      rc=0
      # shellcheck disable=SC2016,SC2086 # expanded by the inner shell; the shell's words
      ROOTFS_BASE=$root timeout 20 sh -c '
        planted=$1 target=$2 victim=$3
        shift 3
        for name in "$target.$$" "${target%/*}/.${target##*/}.$$"; do
          case $planted in
            symlink) ln -s "$victim" "$name" ;;
            fifo) mkfifo "$name" ;;
            stale) printf "stale\n" >"$name" ;;
          esac
        done
        [ "$planted" != target-symlink ] || ln -s "$victim" "$target"
        exec "$@"' sh "$planted" "$target" "$WORK/victim" $shell "${args[@]}" >/dev/null 2>"$WORK/err" || rc=$?
      kept=$(cd "$dir" && find . -mindepth 1 ! -name "${target##*/}" -printf '%y ' | LC_ALL=C sort)
      case $planted in
        symlink) want_kept="l l " ;;
        stale) want_kept="f f " ;;
        target-symlink) want_kept="" ;;
        *) want_kept="p p " ;;
      esac
      if [[ $planted == target-symlink ]]; then
        check "$shell $writer, a link at the target: written through, the link stays" \
          "0|l|$(head -n 1 "$WORK/through-$writer")" \
          "$rc|$(find "$target" -maxdepth 0 -printf %y)|$(head -n 1 "$WORK/victim")"
      else
        check "$shell $writer, $planted planted: succeeds, target a new file, victim and planted files untouched" \
          "0|f|victim|$want_kept" \
          "$rc|$(find "$target" -maxdepth 0 -printf %y)|$(cat "$WORK/victim")|$kept"
      fi
    done
  done
done

# The settings file: a directory or an unreadable file is an error with a
# line naming it (printf, so a backslash in the path stays as it is under
# dash too); a line end's CR is dropped; an unset or odd name is refused.
mkdir -p "$WORK/con\\cfig"
printf 'TARN_BOARD_NAME=tarn-test\r\n' >"$WORK/crlf.conf"
printf 'TARN_BOARD_NAME=tarn-test\n' >"$WORK/private.conf"
chmod 600 "$WORK/private.conf"
printf '# TARN_BOARD_NAME=commented\n' >"$WORK/unset.conf"
printf 'TARN_BOARD_NAME="two words"\n' >"$WORK/words.conf"
chmod 755 "$WORK"
# Cases: config, user; status, file, stderr.
settings_cases=(
  "$WORK/crlf.conf|root|0|tarn-test $hw_variant|"
  "$WORK/con\\cfig|root|1|no file|swupdate-hwrevision: cannot read $WORK/con\\cfig: it is a directory"
  "$WORK/private.conf|nobody|1|no file|swupdate-hwrevision: cannot read $WORK/private.conf: permission denied"
  "$WORK/unset.conf|root|1|no file|swupdate-hwrevision: TARN_BOARD_NAME is not set in $WORK/unset.conf; no $WORK/out/hwrevision written"
  "$WORK/words.conf|root|1|no file|swupdate-hwrevision: TARN_BOARD_NAME \"two words\" in $WORK/words.conf is not one word of letters, digits, \".\", \"-\" and \"_\"; no $WORK/out/hwrevision written"
)
for shell in "busybox sh" dash bash; do
  for case in "${settings_cases[@]}"; do
    IFS='|' read -r config user want_rc want_file want_err <<<"$case"
    rm -rf "$WORK/out" && mkdir -m 777 "$WORK/out"
    runner=()
    if [[ $user == nobody ]]; then runner=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
    rc=0
    # shellcheck disable=SC2086 # the shell's words
    ROOTFS_BASE=$SAMPLE_ROOT "${runner[@]}" $shell "$hwrevision" "$WORK/out/hwrevision" "$config" \
      >/dev/null 2>"$WORK/err" || rc=$?
    check "$shell hwrevision, settings ${config##*/} as $user" "$want_rc|$want_file|$want_err" \
      "$rc|$(cat "$WORK/out/hwrevision" 2>/dev/null || echo no file)|$(cat "$WORK/err")"
  done
done

finish
