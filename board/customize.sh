#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Finishes the booted board's root file system, as mmdebstrap's last hook
# (board/image/ was copied in before the packages were installed): installs
# the package with dpkg as a user would, enables its units and the board's
# services, and lets root log in over ssh with KEY. The image gets no host
# name of its own, so the fuses' serial number names the board.
#
# Usage: customize.sh ROOT DEB KEY
set -eu
root=$1 deb=$2 key=$3
cp "$deb" "$root/tmp/tarn-info.deb"
chroot "$root" dpkg -i /tmp/tarn-info.deb
rm "$root/tmp/tarn-info.deb"
chroot "$root" systemctl enable tarn-info-hostname.service tarn-info-textfile.service \
  rauc.service systemd-networkd.service
# mmdebstrap copies the build host's name in.
rm -f "$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
printf 'LABEL=board-root\t/\text4\tdefaults\t0\t1\n' >"$root/etc/fstab"
install -d -m 700 "$root/root/.ssh"
install -m 600 "$key" "$root/root/.ssh/authorized_keys"
