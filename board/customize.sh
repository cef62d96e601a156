#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Finishes the booted board's root file system, as mmdebstrap's last hook
# (board/image/ was copied in before the packages were installed): installs
# the package with dpkg as a user would, enables its units and the board's
# services, and lets root log in over ssh with KEY. Then lays the root out as
# a read-only A/B image is: mounted read-only (fstab), an empty
# /etc/machine-id, no host name of its own (the fuses name the board), state
# under /run, /tmp, /var/tmp and systemd's own /var/lib/systemd on tmpfs (a
# product keeps the last on its data partition). The machine ID's site key
# is not in the image: each board's data partition (label board-data,
# mounted on /data, by the initramfs before the machine ID is derived) holds
# it, and /etc/tarn-info is an absolute link to /data/tarn-info. CERT is the
# certificate of SWUpdate's images, and the initramfs is made again with the
# package's hook in it.
#
# Usage: customize.sh ROOT DEB KEY CERT
set -eu
root=$1 deb=$2 key=$3 cert=$4
cp "$deb" "$root/tmp/tarn-info.deb"
chroot "$root" dpkg -i /tmp/tarn-info.deb
rm "$root/tmp/tarn-info.deb"
printf 'TARN_BOARD_NAME=tarn-board\n' >>"$root/etc/default/tarn-info"
chroot "$root" systemctl enable tarn-info-hostname.service tarn-info-textfile.service \
  tarn-info-hwrevision.service rauc.service systemd-networkd.service
# mmdebstrap copies the build host's name in.
rm -f "$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
{
  printf 'LABEL=board-root\t/\text4\tro\t0\t1\n'
  printf 'LABEL=board-data\t/data\text4\tnosuid,nodev,noexec,nofail\t0\t2\n'
  printf 'tmpfs\t/tmp\ttmpfs\tnosuid,nodev,mode=1777\t0\t0\n'
  printf 'tmpfs\t/var/tmp\ttmpfs\tnosuid,nodev,mode=1777\t0\t0\n'
  printf 'tmpfs\t/var/lib/systemd\ttmpfs\tnosuid,nodev,mode=0755\t0\t0\n'
} >"$root/etc/fstab"
# One image for every board: the machine ID comes at boot. D-Bus's copy
# points at it, so systemd does not take an ID from there instead.
: >"$root/etc/machine-id"
ln -sf /etc/machine-id "$root/var/lib/dbus/machine-id"
install -d -m 755 "$root/data"
ln -s /data/tarn-info "$root/etc/tarn-info"
install -m 644 "$cert" "$root/etc/swupdate/cert.pem"
# The emulated board has no working clock (the SNVS RTC does not probe):
# systemd starts it at this file's time, after the certificate was made.
touch "$root/usr/lib/clock-epoch"
install -d -m 700 "$root/root/.ssh"
install -m 600 "$key" "$root/root/.ssh/authorized_keys"
# Timed: it runs under qemu-user, one of the image's slowest steps.
started=$(date +%s)
chroot "$root" update-initramfs -u -k all
printf 'customize: update-initramfs took %d s\n' "$(($(date +%s) - started))"
