#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The board/server split with apt and dpkg, from 0.1.0's one package, in a
# clean Debian 12 root each, the new packages in a local repository:
#   a server     0.1.0 installed, then `apt-get install tarn-info-fleet`, as
#                docs/install.md says: it upgrades the board package (Breaks)
#                and takes the rules and the playbook over (Replaces); the
#                removed board package leaves them in place
#   dpkg alone   refuses the server package beside 0.1.0; takes both new
#                packages in one run
#   a board      0.1.0 upgraded to the new tarn-info: the rules and the
#                playbook go, the fact script stays
#   a new server tarn-info-fleet alone: the rules and the playbook, no fact
#                script (no warning at every `ansible -m setup`)
# Usage: fleet_upgrade_test.sh OLD.deb BOARD.deb FLEET.deb   (the amd64 ones)
# Needs root; TARN_DEBIAN_ROOT (see build-debs.sh) names a root's tar file,
# else one is made with mmdebstrap.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin fleet_upgrade_test
[ $# -eq 3 ] || die "usage: fleet_upgrade_test.sh OLD.deb BOARD.deb FLEET.deb"
[ "$(id -u)" -eq 0 ] || die "needs root (chroot)"
work= && kit_tmpdir work
cp -- "$1" "$work/old.deb"
cp -- "$2" "$work/board.deb"
cp -- "$3" "$work/fleet.deb"
root_tar=${TARN_DEBIAN_ROOT:-$work/root.tar}
if [ ! -s "$root_tar" ]; then
  mmdebstrap --quiet --format=tar --variant=minbase bookworm "$root_tar" >"$work/mmdebstrap.log" 2>&1 ||
    die "mmdebstrap failed: $(tail -n 20 "$work/mmdebstrap.log")"
fi

rules=/usr/share/tarn-info/prometheus/tarn-info.rules.yml
playbook=/usr/share/tarn-info/ansible/tarn-info-inventory.yml
fact=/etc/ansible/facts.d/tarn_info.fact
# fresh NAME: a clean root in $work/NAME with the three packages in /tmp,
# and apt knowing only the new two, in /tmp/repo.
fresh() {
  mkdir "$work/$1"
  tar -xf "$root_tar" -C "$work/$1"
  cp -- "$work/old.deb" "$work/board.deb" "$work/fleet.deb" "$work/$1/tmp/"
  mkdir "$work/$1/tmp/repo"
  cp -- "$work/board.deb" "$work/fleet.deb" "$work/$1/tmp/repo/"
  (cd "$work/$1/tmp/repo" && dpkg-scanpackages --multiversion . >Packages 2>/dev/null)
  rm -f "$work/$1/etc/apt/sources.list" "$work/$1/etc/apt/sources.list.d/"*
  printf 'deb [trusted=yes] file:/tmp/repo ./\n' >"$work/$1/etc/apt/sources.list"
  root=$work/$1
  in_root "apt-get update -qq" >/dev/null 2>&1 || die "apt-get update failed in $1"
}
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive sh -c "$1"
}
owner() { in_root "dpkg-query -S $1 2>/dev/null | cut -d: -f1"; }

phase "a server that used 0.1.0's rules"
fresh server
check_run "0.1.0 installs" in_root "dpkg -i /tmp/old.deb"
check_run "0.1.0 holds the rules" test -f "$root$rules"
check_run "apt-get install tarn-info-fleet" in_root "apt-get install -y -qq tarn-info-fleet"
check "apt upgraded the board package with it" "$(dpkg-deb -f "$work/board.deb" Version)" \
  "$(in_root "dpkg-query -W -f='\${Version}' tarn-info")"
check "the rules are tarn-info-fleet's" tarn-info-fleet "$(owner "$rules")"
check "the playbook is tarn-info-fleet's" tarn-info-fleet "$(owner "$playbook")"
check_run "the rules stay" cmp "$root$rules" "$repo/integrations/prometheus/tarn-info.rules.yml"
check_run "the playbook stays" cmp "$root$playbook" "$repo/integrations/ansible/tarn-info-inventory.yml"
check_run "the board package goes" in_root "dpkg --purge tarn-info"
check_run "and leaves the rules" test -f "$root$rules"
check_run "and takes its fact script" test ! -e "$root$fact"

phase "dpkg alone beside 0.1.0"
fresh dpkg-alone
check_run "0.1.0 installs" in_root "dpkg -i /tmp/old.deb"
check_status "dpkg refuses tarn-info-fleet beside 0.1.0 (Breaks)" 1 in_root "dpkg -i /tmp/fleet.deb"
check_contains "for 0.1.0's version" "breaks tarn-info (<< 0.1.0-1~)" "$(in_root "dpkg -i /tmp/fleet.deb" 2>&1)"
check_run "the board package and the server package in one dpkg run, the server's first (Replaces)" \
  in_root "dpkg -i --auto-deconfigure /tmp/fleet.deb /tmp/board.deb"
check "the rules are tarn-info-fleet's" tarn-info-fleet "$(owner "$rules")"

phase "a board"
fresh board
check_run "0.1.0 installs" in_root "dpkg -i /tmp/old.deb"
check_run "the new board package upgrades it" in_root "dpkg -i /tmp/board.deb"
check_run "the rules are gone" test ! -e "$root$rules"
check_run "the playbook is gone" test ! -e "$root$playbook"
check_run "the fact script is there" test -x "$root$fact"

phase "a new server"
fresh new-server
check_run "tarn-info-fleet installs alone" in_root "dpkg -i /tmp/fleet.deb"
check_run "with the rules" test -f "$root$rules"
check_run "and no fact script" test ! -e "$root$fact"
check_run "and no tool" test ! -e "$root/usr/bin/tarn-info"
finish
