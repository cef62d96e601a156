# shellcheck shell=sh disable=SC2034 # the public variables are the sourcing script's
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The tarn-info shell library: reads the board's identity with tarn-info,
# tells for each value whether it is the board's own, reads the settings
# file and replaces files safely. Every integration sources it, and so may a
# script of your own:
#
#   tarn_name=my-script
#   . /usr/lib/tarn-info/values.sh
#   tarn_read cpu_id serial_num || exit
#   tarn_own serial_num "$tarn_serial_num" || tarn_say "serial_num $tarn_serial_num $tarn_why"
#
# The functions and variables named tarn_ below the "Public" line are the
# supported interface, documented in integrations.md ("The shell library"):
# they keep their names and meaning in every 1.x release. Names starting with
# _tarn_ are internal and may change at any time. Nothing here forks a
# process but the tools it runs (tarn-info, tr for the settings file, mktemp,
# chmod, mv, readlink for a link, rm), so a script stays within a few
# processes per run.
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
#     as the board would be). The chip table below says which fields fit
#     which chip. Only a root without sys/devices at all (a copy of a root
#     file system without /sys) counts every field as fitting; a live sysfs
#     without soc0 (the SoC driver not loaded yet) fits none;
#   - TARN_OMIT_FIELDS in the settings file names its field.
#
# Beside the five fields, chip_uid is the chip's unique ID as the kernel's
# SoC driver publishes it, the text of $ROOTFS_BASE/sys/devices/soc0/
# serial_number without its line end (upper-case hex, 16 digits on kernel
# 6.12's i.MX8M Plus, 32 on newer kernels). It is the board's own only on a
# chip of the table's chip_uid list, whose cpu_id the fixed layout does not
# hold (the i.MX8M Plus today), and only in that form, not all 0 and not read-locked
# (BADABADA in it); on every other chip cpu_id names the board and chip_uid
# is left out without a word. On a chip the kernel names whose fields do not
# all fit the fixed layout (the i.MX7D and every i.MX8M), mac_addr is taken
# from the kernel's nvmem cell instead where there is one: the cell mac-address@OFFSET
# of the fuse device with the lowest OFFSET, its 6 bytes in the kernel's
# order (tarn_mac_source says which: fuses or cell).

# The rule's chip lists and forms come from the one field table,
# nvmem/fields.txt, as the C++ rule of the boot path does.
# ---- Generated from nvmem/fields.txt by nvmem/tools/gen_field_table.py; do not edit
# The chip table: the kernel's soc_id texts of the chips on which every
# field, or only cpu_id, is the board's own; and those whose unique ID is
# the kernel's soc0/serial_number (chip_uid) instead.
_tarn_chips_all_fields='i.MX6Q i.MX6DL i.MX6QP i.MX6SX i.MX6SL i.MX6SLL i.MX6UL i.MX6ULL i.MX6ULZ'
_tarn_chips_cpu_id_only='i.MX7D i.MX8MQ i.MX8MM i.MX8MN'
_tarn_chips_chip_uid='i.MX8MP'
# _tarn_form_why FIELD:VALUE: sets tarn_why when VALUE, in the form
# tarn-info prints FIELD, is read-locked or blank; else empties it.
_tarn_form_why() {
  tarn_why=
  case $1 in
    cpu_id:badabada???????? | cpu_id:????????badabada | reg_id:badabada???????? | \
      reg_id:????????badabada | hw_variant:47834 | serial_num:3134896858 | \
      mac_addr:ba:da:ba:da:??:?? | mac_addr:??:??:??:??:ba:da)
      tarn_why="is read-locked (its fuse word reads 0xBADABADA)"
      ;;
    cpu_id:0000000000000000 | reg_id:0000000000000000 | hw_variant:0000 | serial_num:0000000000 | \
      mac_addr:00:00:00:00:00:00)
      tarn_why="is blank (never burnt: every byte 0x00)"
      ;;
    cpu_id:ffffffffffffffff | reg_id:ffffffffffffffff | hw_variant:65535 | serial_num:4294967295 | \
      mac_addr:ff:ff:ff:ff:ff:ff)
      tarn_why="is blank (every byte 0xFF)"
      ;;
  esac
}
# ---- End of the generated part

_tarn_fields='cpu_id reg_id hw_variant serial_num mac_addr'
# What tarn_read, tarn_own and tarn_list take: the five and the kernel's ID.
_tarn_values="$_tarn_fields chip_uid"
_tarn_serial_number=sys/devices/soc0/serial_number
_tarn_cells=sys/bus/nvmem/devices/imx-ocotp0/cells
_tarn_newline='
'
# A carriage return, a tab, the byte 0x01 and a UTF-8 byte order mark,
# written as themselves: $(printf ...) would fork a process for each.
_tarn_cr=''
_tarn_tab='	'
_tarn_nul=''
_tarn_bom='﻿'
_tarn_fuse_file=sys/bus/nvmem/devices/imx-ocotp0/nvmem
# Where `cmake --install` put the tool and the settings file.
_tarn_binary='@TARN_BINARY@'
_tarn_chip_state=
_tarn_omit_state=
_tarn_settings_loaded=

# ---- Public ----------------------------------------------------------------

# tarn_name: the script's name in its messages; set it before sourcing.
: "${tarn_name:=tarn-info}"
# tarn_settings_file: the settings file tarn_setting and tarn_own read; a
# script that takes another one as an argument sets it after sourcing.
tarn_settings_file='@TARN_SETTINGS_FILE@'
# tarn_newline: a line end, for building texts.
tarn_newline=$_tarn_newline
# tarn_temporary: the temporary file tarn_replace has made and not yet
# renamed, else empty: what an EXIT trap removes (tarn_remove_temporary).
tarn_temporary=

# tarn_say TEXT: TEXT as one line on stderr, behind the script's name. A
# control character in TEXT shows escaped (\r, \t, \n, \xNN).
tarn_say() {
  _tarn_escape "$1"
  printf '%s: %s\n' "$tarn_name" "$_tarn_escaped" >&2
}

# tarn_read FIELD...: runs tarn-info --plain FIELD... once and sets
# tarn_FIELD (tarn_cpu_id, tarn_reg_id, tarn_hw_variant, tarn_serial_num,
# tarn_mac_addr) to each value. On a failure the status is non-zero, the
# tool's diagnostic line is on stderr, followed by a line of its own when the
# fuse file is missing (the driver is not loaded) or a value is missing, and
# tarn_read_reason says what failed, as one word: no_fuse_file, tool_failed
# or incomplete. Status 2 for a FIELD that is not one of the five. FIELD
# may also be chip_uid: tarn_chip_uid is then the kernel's text, or empty
# where the kernel publishes none (tarn_own says whether it counts). Asked
# for mac_addr on a chip whose fixed layout does not hold it, tarn_mac_addr
# is the kernel's mac-address cell where there is one (tarn_mac_source cell,
# else fuses).
tarn_read() {
  tarn_read_reason=
  _tarn_tool_fields=
  for _tarn_field; do
    _tarn_known_value "$_tarn_field" || return 2
    if [ "$_tarn_field" = chip_uid ]; then
      _tarn_read_chip_uid
    else
      _tarn_tool_fields="$_tarn_tool_fields $_tarn_field"
    fi
  done
  # shellcheck disable=SC2086 # the fields are plain words
  set -- $_tarn_tool_fields
  [ "$#" -gt 0 ] || return 0
  _tarn_report=$("$_tarn_binary" --plain "$@") || {
    _tarn_status=$?
    _tarn_load_root
    if [ ! -e "$_tarn_root$_tarn_fuse_file" ]; then
      tarn_read_reason=no_fuse_file
      tarn_say "no fuse file $_tarn_root$_tarn_fuse_file: the fuse driver (nvmem-imx-ocotp) is not loaded or not bound to the OCOTP device"
    else
      tarn_read_reason=tool_failed
    fi
    return "$_tarn_status"
  }
  for _tarn_field; do
    case $_tarn_report in
      "$_tarn_newline"* | '')
        tarn_read_reason=incomplete
        tarn_say "tarn-info printed no $_tarn_field"
        return 1
        ;;
    esac
    _tarn_line=${_tarn_report%%"$_tarn_newline"*}
    _tarn_report=${_tarn_report#"$_tarn_line"}
    _tarn_report=${_tarn_report#"$_tarn_newline"}
    _tarn_set_value "$_tarn_field" "$_tarn_line"
  done
  if [ -n "$_tarn_report" ]; then
    tarn_read_reason=incomplete
    tarn_say "tarn-info printed more values than asked for"
    return 1
  fi
  tarn_mac_source=fuses
  case " $* " in
    *" mac_addr "*) _tarn_read_mac_cell ;;
  esac
}

# tarn_value FIELD: sets tarn_value_of to the value tarn_read set for FIELD.
tarn_value() {
  case $1 in
    cpu_id) tarn_value_of=${tarn_cpu_id-} ;;
    reg_id) tarn_value_of=${tarn_reg_id-} ;;
    hw_variant) tarn_value_of=${tarn_hw_variant-} ;;
    serial_num) tarn_value_of=${tarn_serial_num-} ;;
    mac_addr) tarn_value_of=${tarn_mac_addr-} ;;
    chip_uid) tarn_value_of=${tarn_chip_uid-} ;;
    *) return 2 ;;
  esac
}

# tarn_own FIELD VALUE: status 0 when VALUE, as tarn-info prints FIELD, is the
# board's own; else status 1 and tarn_why says why, to follow the value in a
# message ("cpu_id badabadabadabada is read-locked ..."). Status 2 for a
# FIELD that is not one of the five or chip_uid. Reads soc_id and the
# settings file once per run, however often it is called. For chip_uid on a
# chip where cpu_id names the board, or where the kernel publishes no
# serial_number, tarn_why is empty as well: there is nothing to say.
tarn_own() {
  tarn_why=
  _tarn_chip_wide=
  [ "$1" != chip_uid ] || {
    _tarn_own_chip_uid "$2"
    return
  }
  [ "$1:${tarn_mac_source-}" != mac_addr:cell ] || [ "$2" != "${tarn_mac_addr-}" ] || {
    _tarn_own_mac_cell "$2"
    return
  }
  case $1:$2 in
    cpu_id:* | reg_id:*) _tarn_form='????????????????' _tarn_digits=hex ;;
    serial_num:*) _tarn_form='??????????' _tarn_digits=decimal ;;
    hw_variant:?????) _tarn_form='?????' _tarn_digits=decimal ;;
    hw_variant:*) _tarn_form='????' _tarn_digits=decimal ;;
    mac_addr:*) _tarn_form='??:??:??:??:??:??' _tarn_digits=hex ;;
    *) return 2 ;;
  esac
  # shellcheck disable=SC2254 # the form is a pattern
  case $_tarn_digits:$2 in
    hex:*[!0-9a-f:]* | decimal:*[!0-9]*) tarn_why="is not in the form tarn-info prints" ;;
    *:$_tarn_form) ;;
    *) tarn_why="is not in the form tarn-info prints" ;;
  esac
  [ -z "$tarn_why" ] || return 1
  ! _tarn_omits "$1" || return 1
  _tarn_load_chip
  case $_tarn_chip_state in
    fits-all) ;;
    problem)
      tarn_why="is not known to be the board's own: $_tarn_chip_problem"
      _tarn_chip_wide=yes
      return 1
      ;;
    *)
      # shellcheck disable=SC2086 # the lists' words
      if ! _tarn_in_list "$_tarn_chip_name" $_tarn_chips_all_fields &&
        ! { [ "$1" = cpu_id ] && _tarn_in_list "$_tarn_chip_name" $_tarn_chips_cpu_id_only; }; then
        tarn_why="is not the board's own: the $_tarn_chip_name keeps other fuse words there"
        return 1
      fi
      ;;
  esac
  _tarn_form_why "$1:$2"
  [ -z "$tarn_why" ]
}

# tarn_own_fields FIELD...: after tarn_read, sets tarn_fields to those of
# FIELD... whose values are the board's own, in order, and says on stderr
# which it leaves out and why: a line per field, or one line for all when
# the reason is the chip's (soc_id unreadable, empty, unknown).
tarn_own_fields() {
  tarn_fields=
  _tarn_wide_fields=
  for _tarn_field; do
    tarn_value "$_tarn_field" || return 2
    if tarn_own "$_tarn_field" "$tarn_value_of"; then
      tarn_fields="$tarn_fields $_tarn_field"
    elif [ -n "$_tarn_chip_wide" ]; then
      _tarn_wide_fields="$_tarn_wide_fields $_tarn_field"
    elif [ -n "$tarn_why" ]; then
      tarn_say "left out: $_tarn_field${tarn_value_of:+ $tarn_value_of} $tarn_why"
    fi
  done
  tarn_fields=${tarn_fields# }
  [ -z "$_tarn_wide_fields" ] ||
    tarn_say "left out:$_tarn_wide_fields: not known to be the board's own: $_tarn_chip_problem"
}

# tarn_list BEFORE BETWEEN AFTER SEPARATOR: sets tarn_list_text to, for
# each field of tarn_fields in order, BEFORE, the field's name, BETWEEN, its
# value and AFTER, with SEPARATOR between fields (nothing when tarn_fields is
# empty). Forks nothing.
tarn_list() {
  tarn_list_text=
  _tarn_separator=
  for _tarn_field in $tarn_fields; do
    tarn_value "$_tarn_field"
    tarn_list_text=$tarn_list_text$_tarn_separator$1$_tarn_field$2$tarn_value_of$3
    _tarn_separator=$4
  done
}

# tarn_board_id: what names the board, for its host name and RAUC's serial:
# serial_num when it is the board's own, else cpu_id when that is, else
# chip_uid when tarn_read read it and it is. Sets tarn_id_field and tarn_id,
# or status 1 with tarn_why naming the reasons. Needs tarn_read serial_num
# cpu_id [chip_uid] first.
tarn_board_id() {
  tarn_id_field=serial_num tarn_id=$tarn_serial_num
  tarn_own serial_num "$tarn_serial_num" && return
  _tarn_why_serial=$tarn_why
  tarn_id_field=cpu_id tarn_id=$tarn_cpu_id
  tarn_own cpu_id "$tarn_cpu_id" && return
  tarn_why="serial_num $tarn_serial_num $_tarn_why_serial, and cpu_id $tarn_cpu_id $tarn_why"
  if [ -n "${tarn_chip_uid+set}" ]; then
    _tarn_why_ids=$tarn_why
    tarn_id_field=chip_uid tarn_id=$tarn_chip_uid
    tarn_own chip_uid "$tarn_chip_uid" && return
    [ -z "$tarn_why" ] || _tarn_why_ids="$_tarn_why_ids, and chip_uid${tarn_chip_uid:+ $tarn_chip_uid} $tarn_why"
    tarn_why=$_tarn_why_ids
  fi
  tarn_id_field='' tarn_id=''
  return 1
}

# tarn_setting NAME [FILE]: sets tarn_setting_value to the value of the last
# line NAME=VALUE in FILE (default $tarn_settings_file), without one pair of
# surrounding quotes and without a line end's CR. Status 1 when there is no
# such line or no such file; 2, with a line on stderr, when FILE is there but
# cannot be read. FILE is read, never run; each file is read once per run. A
# line that names NAME but is not NAME=VALUE from its first byte (export,
# indented, a byte order mark) is ignored with a warning naming the line, as
# is a line holding a NUL byte.
tarn_setting() {
  tarn_setting_value=
  _tarn_load_settings "${2:-$tarn_settings_file}" || return
  _tarn_rest=$_tarn_settings_text _tarn_number=0 _tarn_found=no
  while [ -n "$_tarn_rest" ]; do
    _tarn_line=${_tarn_rest%%"$_tarn_newline"*}
    _tarn_rest=${_tarn_rest#"$_tarn_line"}
    _tarn_rest=${_tarn_rest#"$_tarn_newline"}
    _tarn_number=$((_tarn_number + 1))
    _tarn_line=${_tarn_line%"$_tarn_cr"}
    case $_tarn_line in
      *"$1"[=\ "$_tarn_tab"]*) ;;
      *) continue ;;
    esac
    case $_tarn_line in
      *[!\ "$_tarn_tab"]*) _tarn_text=${_tarn_line#"${_tarn_line%%[!\ "$_tarn_tab"]*}"} ;;
      *) _tarn_text= ;;
    esac
    case $_tarn_text in
      '#'*) continue ;;
    esac
    case $_tarn_line in
      *"$_tarn_nul"*)
        tarn_say "$_tarn_settings_path line $_tarn_number holds a NUL byte, ignored: $_tarn_line"
        ;;
      "$1"=*)
        tarn_setting_value=${_tarn_line#"$1"=}
        _tarn_found=yes
        ;;
      "$_tarn_bom"*)
        tarn_say "$_tarn_settings_path line $_tarn_number starts with a UTF-8 byte order mark, so it is not $1=VALUE, ignored: ${_tarn_line#"$_tarn_bom"}"
        ;;
      *)
        tarn_say "$_tarn_settings_path line $_tarn_number is not $1=VALUE from its first character, ignored: $_tarn_line"
        ;;
    esac
  done
  [ "$_tarn_found" = yes ] || return 1
  case $tarn_setting_value in
    \"*\") tarn_setting_value=${tarn_setting_value#\"} tarn_setting_value=${tarn_setting_value%\"} ;;
    \'*\') tarn_setting_value=${tarn_setting_value#\'} tarn_setting_value=${tarn_setting_value%\'} ;;
  esac
}

# tarn_replace FILE TEXT: replaces FILE with TEXT and a line end, mode 0644, in
# one rename, so a reader sees the old file or the whole new one. When FILE
# is a symbolic link, its target is replaced and the link stays (a read-only
# root links /etc/hwrevision to writable storage). The text is written to a
# new file that mktemp makes in the target's folder, exclusively and under an
# unpredictable name, so no symlink, FIFO or device already there is followed
# or opened, and a stale file of another run is neither reused nor removed.
# On a failure the status is 1, one line on stderr says what failed and that
# the old file is kept, and nothing is left behind.
#
# The caller's traps are left alone. A script that must leave nothing behind
# when a signal stops it sets, before calling tarn_replace:
#   trap tarn_remove_temporary EXIT
#   trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM
# mktemp runs with those signals ignored, so it cannot be stopped between
# making its file and naming it.
tarn_replace() {
  _tarn_target "$1" || return
  if [ -d "$_tarn_target_path" ]; then
    tarn_say "cannot write $1: it is a directory; nothing changed"
    return 1
  fi
  case $_tarn_target_path in
    */*) _tarn_folder=${_tarn_target_path%/*} ;;
    *) _tarn_folder=. ;;
  esac
  _tarn_kept="the old $1 is kept"
  [ -e "$_tarn_target_path" ] || _tarn_kept="$1 is still missing"
  # The name goes straight into tarn_temporary: a trap that runs once the
  # command substitution ends finds it there.
  if ! tarn_temporary=$(trap '' HUP INT TERM
    exec mktemp "${_tarn_folder:-/}/.${_tarn_target_path##*/}.XXXXXX" 2>&1); then
    _tarn_out=$tarn_temporary tarn_temporary=
    tarn_say "cannot write $1: cannot make a new file in ${_tarn_folder:-/}: ${_tarn_out##*: }; $_tarn_kept"
    return 1
  fi
  if ! { printf '%s\n' "$2" >"$tarn_temporary"; } 2>/dev/null; then
    _tarn_out="writing $tarn_temporary failed (is the file system full?)"
  elif ! _tarn_out=$(exec chmod 644 "$tarn_temporary" 2>&1); then
    :
  elif ! _tarn_out=$(exec mv -f "$tarn_temporary" "$_tarn_target_path" 2>&1); then
    :
  else
    tarn_temporary=
    return 0
  fi
  tarn_say "cannot write $1: ${_tarn_out#*: }; $_tarn_kept"
  tarn_remove_temporary
  return 1
}

# tarn_remove FILE: removes FILE, or its target when FILE is a symbolic link
# (the link stays). Status 0 when FILE is gone, else 1 with a line on stderr.
tarn_remove() {
  _tarn_target "$1" || return
  [ -e "$_tarn_target_path" ] || [ -L "$_tarn_target_path" ] || return 0
  _tarn_out=$(exec rm -f "$_tarn_target_path" 2>&1) && return 0
  tarn_say "cannot remove $1: ${_tarn_out##*: }"
  return 1
}

# tarn_remove_temporary: removes the file tarn_replace is writing, if any:
# for the caller's EXIT trap.
tarn_remove_temporary() {
  [ ! -f "$tarn_temporary" ] || rm -f "$tarn_temporary"
  tarn_temporary=
}

# ---- Internal --------------------------------------------------------------


# _tarn_known FIELD: status 0 for one of the five fields.
_tarn_known() {
  case " $_tarn_fields " in
    *" $1 "*) [ -n "$1" ] && [ "${1#* }" = "$1" ] ;;
    *) return 1 ;;
  esac
}

# _tarn_known_value NAME: status 0 for one of the five fields or chip_uid.
_tarn_known_value() {
  [ "$1" = chip_uid ] || _tarn_known "$1"
}

# _tarn_cpu_id_trusted: status 0 unless the kernel names one chip of the
# table's chip_uid list, whose unique ID the fixed layout does not hold.
_tarn_cpu_id_trusted() {
  _tarn_load_chip
  [ "$_tarn_chip_state" = named ] || return 0
  # shellcheck disable=SC2086 # the list's words
  ! _tarn_in_list "$_tarn_chip_name" $_tarn_chips_chip_uid
}

# _tarn_read_chip_uid: sets tarn_chip_uid to the first line of the kernel's
# serial_number, empty when there is none or it cannot be read.
_tarn_read_chip_uid() {
  _tarn_load_root
  tarn_chip_uid=
  [ -f "$_tarn_root$_tarn_serial_number" ] && [ -r "$_tarn_root$_tarn_serial_number" ] || return 0
  { IFS= read -r tarn_chip_uid || :; } <"$_tarn_root$_tarn_serial_number" 2>/dev/null || tarn_chip_uid=
}

# _tarn_own_chip_uid VALUE: tarn_own for chip_uid.
_tarn_own_chip_uid() {
  _tarn_cpu_id_trusted && return 1
  ! _tarn_omits chip_uid || return 1
  case $1 in
    # No serial_number (an older kernel, or no SoC driver): nothing to add
    # to what cpu_id's reason says.
    '') return 1 ;;
    *[!0-9A-F]*) tarn_why="is not in the form the kernel prints (16 or 32 upper-case hex digits)" ;;
    *BADABADA*) tarn_why="is read-locked (BADABADA in it)" ;;
    *[!0]*) ;;
    *) tarn_why="is blank (never burnt: all 0)" ;;
  esac
  [ -z "$tarn_why" ] || return 1
  case ${#1} in
    16 | 32) ;;
    *) tarn_why="is not in the form the kernel prints (16 or 32 upper-case hex digits)" ;;
  esac
  [ -z "$tarn_why" ]
}

# _tarn_read_mac_cell: on a chip whose fixed layout does not hold the MAC
# (the kernel names one that is not in the all-fields list), sets
# tarn_mac_addr to the kernel's mac-address cell with the lowest offset, as
# tarn-info prints a MAC, and tarn_mac_source to cell. Leaves them alone
# where there is no such cell or it does not hold 6 bytes.
_tarn_read_mac_cell() {
  _tarn_load_chip
  [ "$_tarn_chip_state" = named ] || return 0
  # shellcheck disable=SC2086 # the list's words
  ! _tarn_in_list "$_tarn_chip_name" $_tarn_chips_all_fields || return 0
  _tarn_cell='' _tarn_cell_offset=''
  for _tarn_path in "$_tarn_root$_tarn_cells"/mac-address@*; do
    [ -f "$_tarn_path" ] || continue
    _tarn_offset=${_tarn_path##*@}
    _tarn_offset=${_tarn_offset%%,*}
    case $_tarn_offset in
      '' | *[!0-9a-f]*) continue ;;
    esac
    if [ -z "$_tarn_cell" ] || [ $((0x$_tarn_offset)) -lt $((0x$_tarn_cell_offset)) ]; then
      _tarn_cell=$_tarn_path _tarn_cell_offset=$_tarn_offset
    fi
  done
  [ -n "$_tarn_cell" ] || return 0
  # shellcheck disable=SC2046 # one word per byte
  set -- $(od -An -v -tx1 "$_tarn_cell" 2>/dev/null)
  [ "$#" -eq 6 ] || return 0
  tarn_mac_addr=$1:$2:$3:$4:$5:$6 tarn_mac_source=cell
}

# _tarn_own_mac_cell VALUE: tarn_own for a MAC from the kernel's cell. The
# cell starts at a fuse word, so a read-locked word (bytes da ba da ba) shows
# as da:ba at either end in the file's order, or as ba:da at either end where
# the driver reverses the bytes (the i.MX8M Plus).
_tarn_own_mac_cell() {
  ! _tarn_omits mac_addr || return 1
  case $1 in
    ??:??:??:??:??:??) ;;
    *) tarn_why="is not in the form tarn-info prints" ;;
  esac
  case $1 in
    *[!0-9a-f:]*) tarn_why="is not in the form tarn-info prints" ;;
    ba:da:* | *:ba:da | da:ba:* | *:da:ba) tarn_why="is read-locked (its fuse word reads 0xBADABADA)" ;;
    00:00:00:00:00:00) tarn_why="is blank (never burnt: every byte 0x00)" ;;
    ff:ff:ff:ff:ff:ff) tarn_why="is blank (every byte 0xFF)" ;;
  esac
  [ -z "$tarn_why" ]
}

# _tarn_set_value FIELD VALUE: the assignment tarn_read makes.
_tarn_set_value() {
  case $1 in
    cpu_id) tarn_cpu_id=$2 ;;
    reg_id) tarn_reg_id=$2 ;;
    hw_variant) tarn_hw_variant=$2 ;;
    serial_num) tarn_serial_num=$2 ;;
    mac_addr) tarn_mac_addr=$2 ;;
  esac
}

# _tarn_in_list WORD LIST...: status 0 when WORD is one of LIST's words.
_tarn_in_list() {
  _tarn_word=$1
  shift
  for _tarn_item; do
    [ "$_tarn_item" != "$_tarn_word" ] || return 0
  done
  return 1
}

# _tarn_escape TEXT: sets _tarn_escaped to TEXT with each control character
# written as \r, \t, \n or \xNN. Its variables are its own, since it runs
# inside the loops of the others.
_tarn_escape() {
  _tarn_esc_rest=$1 _tarn_escaped=
  while :; do
    case $_tarn_esc_rest in
      *[[:cntrl:]]*) ;;
      *)
        _tarn_escaped=$_tarn_escaped$_tarn_esc_rest
        return
        ;;
    esac
    _tarn_esc_head=${_tarn_esc_rest%%[[:cntrl:]]*}
    _tarn_esc_rest=${_tarn_esc_rest#"$_tarn_esc_head"}
    _tarn_esc_char=${_tarn_esc_rest%"${_tarn_esc_rest#?}"}
    _tarn_esc_rest=${_tarn_esc_rest#?}
    case $_tarn_esc_char in
      "$_tarn_cr") _tarn_esc_char='\r' ;;
      "$_tarn_tab") _tarn_esc_char='\t' ;;
      "$_tarn_newline") _tarn_esc_char='\n' ;;
      *) _tarn_esc_char=$(printf '\\x%02x' "'$_tarn_esc_char") ;;
    esac
    _tarn_escaped=$_tarn_escaped$_tarn_esc_head$_tarn_esc_char
  done
}

# _tarn_load_root: sets _tarn_root to the root below which tarn-info looks
# for its file, as the tool takes ROOTFS_BASE: "/" when it is unset or not
# UTF-8, else its text ending in "/" (nothing when it is empty: paths below
# it are relative).
_tarn_load_root() {
  [ -z "${_tarn_root_loaded-}" ] || return 0
  _tarn_root_loaded=yes
  if [ -z "${ROOTFS_BASE+set}" ] || ! _tarn_utf8 "$ROOTFS_BASE"; then
    _tarn_root=/
    return
  fi
  case $ROOTFS_BASE in
    '' | */) _tarn_root=$ROOTFS_BASE ;;
    *) _tarn_root=$ROOTFS_BASE/ ;;
  esac
}

# _tarn_utf8 TEXT: status 0 when TEXT is valid UTF-8 (no overlong form, no
# surrogate, nothing above U+10FFFF).
_tarn_utf8() {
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

# _tarn_load_chip: reads soc_id once and sets _tarn_chip_state: fits-all (a
# root without sys/devices), problem (with _tarn_chip_problem saying it), or
# named (with _tarn_chip_name the one chip it names).
_tarn_load_chip() {
  [ -z "$_tarn_chip_state" ] || return 0
  _tarn_load_root
  _tarn_soc_id=${_tarn_root}sys/devices/soc0/soc_id
  _tarn_chip_name='' _tarn_chip_state=problem
  if [ ! -e "$_tarn_soc_id" ]; then
    if [ -e "${_tarn_root}sys/devices" ]; then
      _tarn_chip_problem="the kernel names no chip: there is no $_tarn_soc_id (is the SoC driver loaded?)"
    else
      _tarn_chip_state=fits-all
    fi
    return 0
  fi
  if ! [ -r "$_tarn_soc_id" ] || ! { { IFS= read -r _tarn_chip_name || [ -n "$_tarn_chip_name" ]; } <"$_tarn_soc_id"; } 2>/dev/null; then
    _tarn_chip_problem="$_tarn_soc_id cannot be read"
  elif [ -z "$_tarn_chip_name" ]; then
    _tarn_chip_problem="$_tarn_soc_id names no chip"
  elif [ "$_tarn_chip_name" = unknown ]; then
    _tarn_chip_problem="the kernel does not know the chip ($_tarn_soc_id says \"unknown\")"
  else
    case $_tarn_chip_name in
      *[\ "$_tarn_tab"]*) _tarn_chip_problem="$_tarn_soc_id names no single chip: \"$_tarn_chip_name\"" ;;
      *) _tarn_chip_state=named ;;
    esac
  fi
}

# _tarn_omits FIELD: true, with tarn_why set, when TARN_OMIT_FIELDS in the
# settings file names FIELD.
_tarn_omits() {
  _tarn_load_omitted
  case " $_tarn_omitted " in
    *" $1 "*)
      tarn_why="is left out by TARN_OMIT_FIELDS in $tarn_settings_file"
      return 0
      ;;
  esac
  return 1
}

# _tarn_load_omitted: sets _tarn_omitted to the fields TARN_OMIT_FIELDS in
# the settings file names, once; an unknown word there is warned about.
_tarn_load_omitted() {
  [ "$_tarn_omit_state" != "$tarn_settings_file" ] || return 0
  _tarn_omit_state=$tarn_settings_file
  _tarn_omitted=
  tarn_setting TARN_OMIT_FIELDS || return 0
  for _tarn_word in $tarn_setting_value; do
    if _tarn_known_value "$_tarn_word"; then
      _tarn_omitted="$_tarn_omitted $_tarn_word"
    else
      tarn_say "TARN_OMIT_FIELDS in $tarn_settings_file names \"$_tarn_word\", which is no field (one of: $_tarn_values); ignored"
    fi
  done
}

# _tarn_load_settings FILE: sets _tarn_settings_text to FILE's text, each NUL
# byte shown as the byte 0x01 (shells drop NUL bytes without a word). Reads
# each file once. Status 1 when FILE does not exist, 2 with a line on stderr
# when it cannot be read.
_tarn_load_settings() {
  [ "$_tarn_settings_loaded" != "$1" ] || return "$_tarn_settings_status"
  _tarn_settings_loaded=$1 _tarn_settings_path=$1 _tarn_settings_text='' _tarn_settings_status=0
  if ! [ -e "$1" ] && ! [ -L "$1" ]; then
    _tarn_settings_status=1
  elif [ -d "$1" ]; then
    tarn_say "cannot read $1: it is a directory"
    _tarn_settings_status=2
  elif ! [ -f "$1" ]; then
    tarn_say "cannot read $1: it is not a regular file"
    _tarn_settings_status=2
  elif ! [ -r "$1" ] || ! _tarn_settings_text=$(LC_ALL=C exec tr '\000' '\001' <"$1" 2>/dev/null); then
    tarn_say "cannot read $1: permission denied"
    _tarn_settings_status=2
  fi
  return "$_tarn_settings_status"
}

# _tarn_target FILE: sets _tarn_target_path to FILE, or to the file FILE's
# symbolic link ends at.
_tarn_target() {
  _tarn_target_path=$1
  [ -L "$1" ] || return 0
  if ! _tarn_target_path=$(exec readlink -f "$1") || [ -z "$_tarn_target_path" ]; then
    tarn_say "cannot follow the link $1 (its folder is missing?); nothing changed"
    return 1
  fi
}
