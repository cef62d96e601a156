#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The package's refusal to be removed while the running kernel was booted
# through its init= wrapper, with dpkg itself: a Debian 12 minbase root
# (mmdebstrap), the package installed there with dpkg -i, then dpkg -r or
# --purge for each line of the table below, run as a new PID namespace's
# first process whose root is that root, with /proc/cmdline standing for the
# boot line (a file bound over it in a mount namespace of its own). Each
# refused removal must leave the package installed, its wrapper there, and
# say one line; each allowed one must remove it.
# Usage: removal_guard_test.sh PACKAGE.deb
#   (the build host's architecture, as packaging/build-debs.sh makes it;
#   needs root and Debian's archive, takes about a
#   minute)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin removal_guard_test

[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, chroot, namespaces)"
kit_tmpdir work
# shellcheck disable=SC2154 # kit_tmpdir set it
root=$work/root
[ $# -eq 1 ] || die "usage: removal_guard_test.sh PACKAGE.deb"
deb=$1
sh "$repo/scripts/install-deps.sh" mmdebstrap >&2 || die "cannot install mmdebstrap"

phase "a Debian 12 minbase root"
kit_debian_root "$root"
cp "$deb" "$root/tmp/tarn-info.deb"
# A link to the wrapper, which init= may name as well.
ln -s /usr/lib/tarn-info/init "$root/usr/local/sbin/board-init"
wrapper=$root/usr/lib/tarn-info/init

# as_booted CMDLINE ENV COMMAND...: COMMAND, with ENV (NAME=VALUE or empty),
# as the first process of a PID namespace whose root is the Debian root,
# where /proc/cmdline reads CMDLINE.
as_booted() {
  printf '%s\n' "$1" >"$root/tmp/cmdline"
  env_word=$2
  shift 2
  # shellcheck disable=SC2016 # for the inner shell
  unshare --mount --pid --fork --root="$root" /bin/sh -c '
    mount -t proc proc /proc && mount --bind /tmp/cmdline /proc/cmdline && exec env $0 "$@"' \
    "${env_word:-LC_ALL=C.UTF-8}" "$@"
}
# in_chroot CMDLINE COMMAND...: COMMAND in a chroot of the root, the PID
# namespace's first process staying in this machine's root, which holds no
# copy of the package's wrapper.
in_chroot() {
  printf '%s\n' "$1" >"$root/tmp/cmdline"
  shift
  # shellcheck disable=SC2016 # for the inner shell
  unshare --mount --pid --fork /bin/sh -c '
    mount -t proc proc "$0/proc" && mount --bind "$0/tmp/cmdline" "$0/proc/cmdline" && chroot "$0" "$@"' \
    "$root" "$@"
}
# installed: dpkg's state of the package (a refused removal leaves it
# installed, selected for removal).
# shellcheck disable=SC2016 # dpkg-query's own field
installed() { chroot "$root" dpkg-query -W -f='${db:Status-Status}' tarn-info 2>/dev/null || true; }

# The cases: a name, the boot line, an environment word (or none), how the
# command runs (booted: as the booted system, chroot: in a chroot of it),
# dpkg's arguments and what must come of it.
w=/usr/lib/tarn-info/init
cases="no init= on the boot line|console=ttymxc1,115200 root=/dev/mmcblk0 ro rootwait||booted|-r tarn-info|removed
init= the wrapper|console=ttymxc1,115200 root=/dev/mmcblk0 ro init=$w||booted|-r tarn-info|refused
the wrapper through merged /usr|ro init=/lib/tarn-info/init||booted|-r tarn-info|refused
a relative init=, taken from /|ro init=usr/lib/tarn-info/init||booted|-r tarn-info|refused
a link to the wrapper|ro init=/usr/local/sbin/board-init||booted|-r tarn-info|refused
init= in double quotes|ro init=\"$w\"||booted|-r tarn-info|refused
purge|ro init=$w||booted|--purge tarn-info|refused
another init|ro init=/sbin/init||booted|-r tarn-info|removed
of two init= the last: another|init=$w ro init=/sbin/init||booted|-r tarn-info|removed
of two init= the last: the wrapper|init=/sbin/init ro init=$w||booted|-r tarn-info|refused
after -- the words are the init's|ro init=/sbin/init -- init=$w||booted|-r tarn-info|removed
forced|ro init=$w|TARN_INFO_FORCE_REMOVAL=1|booted|--purge tarn-info|removed
forced only by 1|ro init=$w|TARN_INFO_FORCE_REMOVAL=yes|booted|-r tarn-info|refused
an upgrade is no removal|ro init=$w||booted|-i /tmp/tarn-info.deb|installed
a chroot on a board booted through the wrapper|ro init=$w||chroot|-r tarn-info|removed"

phase "dpkg on the root, booted with each boot line"
printf '%s\n' "$cases" >"$work/cases"
while IFS='|' read -r name cmdline env_word how action want; do
  kit_prefix="$name: "
  case $(installed) in
    installed) ;;
    *) chroot "$root" dpkg -i /tmp/tarn-info.deb >"$work/install.log" 2>&1 ||
      die "dpkg -i: $(tail -n 20 "$work/install.log")" ;;
  esac
  status=0
  # shellcheck disable=SC2086 # the action's words
  case $how in
    booted) as_booted "$cmdline" "$env_word" dpkg $action >"$work/out" 2>&1 </dev/null || status=$? ;;
    chroot) in_chroot "$cmdline" dpkg $action >"$work/out" 2>&1 </dev/null || status=$? ;;
  esac
  out=$(cat "$work/out")
  lines=$(grep -c '^tarn-info: not removed' "$work/out" || true)
  case $want in
    refused)
      check "dpkg fails" "not 0" "$([ "$status" -ne 0 ] && printf 'not 0' || printf '%s' "$status")"
      check "the package stays installed" installed "$(installed)"
      check_run "its wrapper stays" test -x "$wrapper"
      check "one line says why" 1 "$lines"
      check_contains "it names the init= of the boot line" "with init=$(printf '%s' "${cmdline##*init=}" | tr -d '"')," "$out"
      check_contains "it says how to go ahead anyway" "TARN_INFO_FORCE_REMOVAL=1" "$out"
      ;;
    removed)
      check "dpkg succeeds" 0 "$status"
      state=$(installed)
      case $state in config-files | not-installed | "") state=gone ;; esac
      check "the package is gone (its configuration files kept or purged)" gone "$state"
      check_run "its wrapper is gone" test ! -e "$wrapper"
      check "nothing refused" 0 "$lines"
      ;;
    installed)
      check "dpkg succeeds" 0 "$status"
      check "the package is installed" installed "$(installed)"
      ;;
  esac
  [ "$status" -eq 0 ] || [ "$want" = refused ] || show_out=1
  if [ -n "${show_out-}" ]; then
    printf '%s\n' "$out" | sed 's/^/    dpkg: /'
    show_out=
  fi
done <"$work/cases"
kit_prefix=
finish
