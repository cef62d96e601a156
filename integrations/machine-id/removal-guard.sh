# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Whether the running system was booted through the init= wrapper, and the
# refusal to remove the package while it was: a kernel whose init= names a
# file that is gone panics at the next boot ("No working init found"). The
# package's prerm sources this file; so may an image's own update tool:
#
#   . /usr/lib/tarn-info/removal-guard.sh
#   tarn_removal_guard "$DPKG_ROOT" || exit 1
#
# The wrapper is recognised by the file it is, not by how init= spells it:
# /lib/tarn-info/init through a merged /usr, or a link to the wrapper,
# count. The file init= names is looked up in the root of the system's
# first process, which is the root the kernel booted, so a chroot or an
# image being assembled on a board booted through the wrapper may still
# remove its own copy. Only the kernel's part of its command line counts
# (what follows "--" goes to the init), and of several init= the last, as
# the kernel takes them. Without /proc there is no running kernel to ask,
# and nothing is refused.
#
# TARN_INFO_FORCE_REMOVAL=1 in the environment removes the package anyway
# (dpkg and apt pass their environment on to the maintainer scripts).
# Nothing here forks a process.

# tarn_booted_init: sets tarn_booted_init to the path init= names on the
# running kernel's command line; status 1 when it names none.
tarn_booted_init() {
  tarn_booted_init=
  _tarn_line=
  { read -r _tarn_line </proc/cmdline; } 2>/dev/null || return 1
  # One word per kernel parameter; a path with a space in it is not one
  # the kernel can take as init= either.
  _tarn_found=1
  set -f
  # shellcheck disable=SC2086 # split into words on purpose
  set -- $_tarn_line
  set +f
  for _tarn_word in "$@"; do
    case $_tarn_word in
      --) break ;;
      init=*)
        tarn_booted_init=${_tarn_word#init=}
        # The kernel takes a value in double quotes without them.
        tarn_booted_init=${tarn_booted_init#\"}
        tarn_booted_init=${tarn_booted_init%\"}
        _tarn_found=0
        ;;
    esac
  done
  [ -n "$tarn_booted_init" ] || _tarn_found=1
  return "$_tarn_found"
}

# tarn_booted_through_wrapper [ROOT]: status 0 when the running kernel's
# init= is ROOT's wrapper (ROOT empty or unset for /).
tarn_booted_through_wrapper() {
  tarn_booted_init || return 1
  _tarn_wrapper=${1-}'@TARN_LIBEXEC_DIR@/init'
  # The kernel starts the init in /, so a relative init= is taken from
  # there. The path as the first process sees it; /proc/1/root is
  # unreadable only without the right to look at that process, then this
  # process's root.
  _tarn_booted=/${tarn_booted_init#/}
  [ -e /proc/1/root/. ] && _tarn_booted=/proc/1/root$_tarn_booted
  # shellcheck disable=SC3013 # dash, bash and BusyBox sh all have -ef
  [ "$_tarn_booted" -ef "$_tarn_wrapper" ]
}

# tarn_removal_guard [ROOT]: status 1, after one line on standard error
# saying what to change first and how to go ahead anyway, when removing
# ROOT's package would take away the init the running kernel was booted
# with; else 0.
tarn_removal_guard() {
  tarn_booted_through_wrapper "${1-}" || return 0
  if [ "${TARN_INFO_FORCE_REMOVAL-}" = 1 ]; then
    printf 'tarn-info: removing the init= wrapper this system was booted with (init=%s), as TARN_INFO_FORCE_REMOVAL=1 asks: the boot line must name another init before the next boot\n' \
      "$tarn_booted_init" >&2
    return 0
  fi
  printf 'tarn-info: not removed: this system was booted with init=%s, which is this package'\''s init wrapper, and would not boot again without it; set init= on the boot line (the boot loader'\''s, outside an A/B slot) to /sbin/init or drop it, reboot, then remove the package, or remove it now with TARN_INFO_FORCE_REMOVAL=1 in the environment\n' \
    "$tarn_booted_init" >&2
  return 1
}
