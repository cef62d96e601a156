# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Sourced by every integration script: reads the values from tarn-info, tells
# for each whether it is the board's own, and reads the settings file. A
# script sets tarn_name to its own name (for its messages) before sourcing.
#
# A value is the board's own unless
#   - it is read-locked: a fuse word of the field reads 0xBADABADA, which is
#     badabada in either half of cpu_id or reg_id, 3134896858 as serial_num,
#     47834 as hw_variant, ba:da:ba:da (word 0x22) or the last ba:da (word
#     0x23) in mac_addr;
#   - it is blank: every byte of the field 0x00 (never burnt) or 0xFF;
#   - the chip does not keep that field where tarn-info reads it. The chip is
#     the kernel's name for it in $ROOTFS_BASE/sys/devices/soc0/soc_id (the
#     root as tarn-info takes it, so a copy of a root file system is checked
#     as the board would be). All five fields fit the i.MX6 chips below, only
#     cpu_id fits i.MX7D and i.MX8MQ/MM/MN, none fits any other chip. Without
#     the file (a copy without /sys, an old kernel) every field counts as
#     fitting.

# The kernel's soc_id texts.
tarn_chips_all_fields='i.MX6Q i.MX6DL i.MX6QP i.MX6SX i.MX6SL i.MX6SLL i.MX6UL i.MX6ULL i.MX6ULZ'
tarn_chips_cpu_id_only='i.MX7D i.MX8MQ i.MX8MM i.MX8MN'

tarn_newline='
'
: "${tarn_name:=tarn-info}"

# tarn_say TEXT: one line on stderr, behind the script's name.
tarn_say() {
  printf '%s: %s\n' "$tarn_name" "$1" >&2
}

# tarn_read FIELD...: runs tarn-info --plain FIELD... and sets tarn_FIELD to
# each value. Fails with the tool's status and its diagnostic line on stderr
# when the tool fails, and with a line of its own when a value is missing.
tarn_read() {
  tarn_report=$(tarn-info --plain "$@") || return
  for tarn_field; do
    case $tarn_report in
      "$tarn_newline"* | '')
        tarn_say "tarn-info printed no $tarn_field"
        return 1
        ;;
    esac
    tarn_line=${tarn_report%%"$tarn_newline"*}
    tarn_report=${tarn_report#"$tarn_line"}
    tarn_report=${tarn_report#"$tarn_newline"}
    # shellcheck disable=SC2034 # for the sourcing script
    case $tarn_field in
      cpu_id) tarn_cpu_id=$tarn_line ;;
      reg_id) tarn_reg_id=$tarn_line ;;
      hw_variant) tarn_hw_variant=$tarn_line ;;
      serial_num) tarn_serial_num=$tarn_line ;;
      mac_addr) tarn_mac_addr=$tarn_line ;;
      *) return 2 ;;
    esac
  done
  if [ -n "$tarn_report" ]; then
    tarn_say "tarn-info printed more values than asked for"
    return 1
  fi
}

# tarn_root: prints the root below which tarn-info looks for its file, as the
# tool takes ROOTFS_BASE: "/" when it is unset or not UTF-8, else its text
# ending in "/" (nothing when it is empty: paths below it are relative).
tarn_root() {
  if [ -z "${ROOTFS_BASE+set}" ] || ! tarn_utf8 "$ROOTFS_BASE"; then
    printf '/\n'
    return
  fi
  case $ROOTFS_BASE in
    '' | */) printf '%s\n' "$ROOTFS_BASE" ;;
    *) printf '%s/\n' "$ROOTFS_BASE" ;;
  esac
}

# tarn_utf8 TEXT: status 0 when TEXT is valid UTF-8 (no overlong form, no
# surrogate, nothing above U+10FFFF).
tarn_utf8() {
  case $1 in
    *[!\ -~]*) ;;
    *) return 0 ;; # printable ASCII, the usual case
  esac
  printf '%s' "$1" | od -An -v -tu1 | awk '
    { for (i = 1; i <= NF; i++) {
        b = $i + 0
        if (need == 0) {
          if (b < 128) continue
          else if (b >= 194 && b <= 223) { need = 1; lo = 128; hi = 191 }
          else if (b >= 224 && b <= 239) { need = 2; lo = (b == 224) ? 160 : 128; hi = (b == 237) ? 159 : 191 }
          else if (b >= 240 && b <= 244) { need = 3; lo = (b == 240) ? 144 : 128; hi = (b == 244) ? 143 : 191 }
          else { bad = 1; exit }
        } else {
          if (b < lo || b > hi) { bad = 1; exit }
          need--; lo = 128; hi = 191
        }
      } }
    END { exit (bad || need) ? 1 : 0 }'
}

# tarn_chip: sets tarn_chip_name to the chip's soc_id, or to nothing when the
# file is missing; status 1 when the file is there but names no chip (empty
# or unreadable).
tarn_chip() {
  tarn_chip_name=
  tarn_soc_id=$(tarn_root)sys/devices/soc0/soc_id
  [ -e "$tarn_soc_id" ] || return 0
  { IFS= read -r tarn_chip_name || [ -n "$tarn_chip_name" ]; } <"$tarn_soc_id" 2>/dev/null
  [ -n "$tarn_chip_name" ]
}

# tarn_own FIELD VALUE: status 0 when VALUE, as tarn-info prints FIELD, is the
# board's own; else status 1 and tarn_why says why, to follow the value in a
# message ("cpu_id badabadabadabada is read-locked ...").
tarn_own() {
  tarn_why=
  case $1:$2 in
    cpu_id:* | reg_id:*) tarn_form='????????????????' tarn_hex=yes ;;
    serial_num:*) tarn_form='??????????' tarn_hex=no ;;
    hw_variant:?????) tarn_form='?????' tarn_hex=no ;;
    hw_variant:*) tarn_form='????' tarn_hex=no ;;
    mac_addr:*) tarn_form='??:??:??:??:??:??' tarn_hex=yes ;;
    *) return 2 ;;
  esac
  # shellcheck disable=SC2254 # the form is a pattern
  case $2 in
    $tarn_form) ;;
    *) tarn_why="is not in the form tarn-info prints" ;;
  esac
  if [ -z "$tarn_why" ]; then
    case $tarn_hex:$2 in
      yes:*[!0-9a-f:]* | no:*[!0-9]*) tarn_why="is not in the form tarn-info prints" ;;
    esac
  fi
  if [ -z "$tarn_why" ] && ! tarn_chip; then
    tarn_why="is not known to be the board's own: soc_id names no chip"
  elif [ -z "$tarn_why" ] && [ -n "$tarn_chip_name" ]; then
    case " $tarn_chips_all_fields " in
      *" $tarn_chip_name "*) tarn_fits=yes ;;
      *) tarn_fits=no ;;
    esac
    case $1:" $tarn_chips_cpu_id_only " in
      cpu_id:*" $tarn_chip_name "*) tarn_fits=yes ;;
    esac
    [ "$tarn_fits" = yes ] ||
      tarn_why="is not the board's own: the $tarn_chip_name keeps other fuse words there"
  fi
  if [ -z "$tarn_why" ]; then
    case $1:$2 in
      *:badabada* | *:????????badabada | serial_num:3134896858 | hw_variant:47834 | \
        mac_addr:ba:da:ba:da:* | mac_addr:*:ba:da)
        tarn_why="is read-locked (its fuse word reads 0xBADABADA)"
        ;;
      *:0000000000000000 | serial_num:0000000000 | hw_variant:0000 | mac_addr:00:00:00:00:00:00)
        tarn_why="is blank (never burnt: every byte 0x00)"
        ;;
      *:ffffffffffffffff | serial_num:4294967295 | hw_variant:65535 | mac_addr:ff:ff:ff:ff:ff:ff)
        tarn_why="is blank (every byte 0xFF)"
        ;;
    esac
  fi
  [ -z "$tarn_why" ]
}

# tarn_value FIELD: prints the value tarn_read set for FIELD.
tarn_value() {
  case $1 in
    cpu_id) printf '%s\n' "$tarn_cpu_id" ;;
    reg_id) printf '%s\n' "$tarn_reg_id" ;;
    hw_variant) printf '%s\n' "$tarn_hw_variant" ;;
    serial_num) printf '%s\n' "$tarn_serial_num" ;;
    mac_addr) printf '%s\n' "$tarn_mac_addr" ;;
    *) return 2 ;;
  esac
}

# tarn_own_fields FIELD...: after tarn_read, sets tarn_fields to those of
# FIELD... whose values are the board's own, in order, and says on stderr
# which it leaves out and why.
tarn_own_fields() {
  tarn_fields=
  for tarn_field; do
    tarn_got=$(tarn_value "$tarn_field")
    if tarn_own "$tarn_field" "$tarn_got"; then
      tarn_fields="$tarn_fields $tarn_field"
    else
      tarn_say "left out: $tarn_field $tarn_got $tarn_why"
    fi
  done
  tarn_fields=${tarn_fields# }
}

# tarn_list FORMAT SEPARATOR: for each field of tarn_fields, prints FORMAT (a
# printf format given the field's name and value), SEPARATOR between them.
tarn_list() {
  tarn_separator=
  for tarn_field in $tarn_fields; do
    # shellcheck disable=SC2059 # the format is the caller's
    printf "%s$1" "$tarn_separator" "$tarn_field" "$(tarn_value "$tarn_field")"
    tarn_separator=$2
  done
}

# tarn_board_id: what names the board, for its host name and RAUC's serial:
# serial_num when it is the board's own, else cpu_id when that is. Sets
# tarn_id_field and tarn_id, or status 1 with tarn_why naming both reasons.
# Needs tarn_read serial_num cpu_id first.
# shellcheck disable=SC2034 # for the sourcing script
tarn_board_id() {
  tarn_id_field=serial_num tarn_id=$tarn_serial_num
  tarn_own serial_num "$tarn_serial_num" && return
  tarn_why_serial=$tarn_why
  tarn_id_field=cpu_id tarn_id=$tarn_cpu_id
  tarn_own cpu_id "$tarn_cpu_id" && return
  tarn_why="serial_num $tarn_serial_num $tarn_why_serial, and cpu_id $tarn_cpu_id $tarn_why"
  tarn_id_field='' tarn_id=''
  return 1
}

# tarn_setting FILE NAME: prints the value of the last line NAME=VALUE in
# FILE, without one pair of surrounding quotes and without a line end's CR.
# Status 1 when there is no such line or no such file; 2, with a line on
# stderr, when FILE is there but cannot be read. FILE is read, never run.
tarn_setting() {
  [ -e "$1" ] || [ -L "$1" ] || return 1
  if [ -d "$1" ]; then
    tarn_say "cannot read $1: it is a directory"
    return 2
  fi
  if ! [ -f "$1" ]; then
    tarn_say "cannot read $1: it is not a regular file"
    return 2
  fi
  if ! [ -r "$1" ] || ! { : <"$1"; } 2>/dev/null; then
    tarn_say "cannot read $1: permission denied"
    return 2
  fi
  tarn_found=1
  tarn_cr=$(printf '\r')
  while IFS= read -r tarn_line || [ -n "$tarn_line" ]; do
    tarn_line=${tarn_line%"$tarn_cr"}
    case $tarn_line in
      "$2"=*)
        tarn_value=${tarn_line#"$2"=}
        tarn_found=0
        ;;
    esac
  done <"$1"
  [ "$tarn_found" -eq 0 ] || return 1
  case $tarn_value in
    \"*\") tarn_value=${tarn_value#\"}; tarn_value=${tarn_value%\"} ;;
    \'*\') tarn_value=${tarn_value#\'}; tarn_value=${tarn_value%\'} ;;
  esac
  printf '%s\n' "$tarn_value"
}

# tarn_replace FILE TEXT: replaces FILE with TEXT and a line end, mode 0644, in
# one rename, so a reader sees the old file or the whole new one. The text is
# written to a new file that mktemp makes in FILE's folder, exclusively and
# under an unpredictable name, so no symlink, FIFO or device already there is
# followed or opened, and a stale file of another run is neither reused nor
# removed. On a failure FILE stays as it was and nothing is left behind.
tarn_replace() {
  case $1 in
    */*) tarn_folder=${1%/*} ;;
    *) tarn_folder=. ;;
  esac
  if [ -d "$1" ]; then
    tarn_say "$1 is a directory"
    return 1
  fi
  tarn_temporary=$(mktemp "${tarn_folder:-/}/.${1##*/}.XXXXXX") || return
  trap 'rm -f "$tarn_temporary"' EXIT
  trap 'exit 1' HUP INT TERM
  if chmod 644 "$tarn_temporary" && printf '%s\n' "$2" >"$tarn_temporary" &&
    mv -f "$tarn_temporary" "$1"; then
    trap - EXIT HUP INT TERM
    return 0
  fi
  rm -f "$tarn_temporary"
  trap - EXIT HUP INT TERM
  return 1
}
