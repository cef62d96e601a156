#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Makes the booted board's image in OUT: a Debian 12 armhf root file system
# by mmdebstrap from the archive this machine's apt uses, with systemd, ssh,
# python3, the node exporter, RAUC, SWUpdate and the armhf DEB installed with
# dpkg (customize.sh), as a 2 GiB card image (the root's ext4 and a data
# partition, which each boot fills with its board's data), with its kernel,
# initramfs and device tree, an ssh key, a site key for the machine ID and
# the key SWUpdate's images are signed with.
# The downloaded packages are kept in CACHE.
#
# The packages' maintainer scripts run under qemu-arm-static, registered in
# a binfmt_misc of a private user namespace (Linux 6.7 or later), so the
# machine's own binfmt_misc is left as it is.
#
# Usage: make-image.sh SOURCE_TREE DEB CACHE WORK OUT
set -euo pipefail
tree=$1 deb=$2 cache=$3 work=$4 out=$5
# shellcheck source-path=SCRIPTDIR/..
. "$tree/testing/kit.sh"

# with_arm_binfmt COMMAND...: runs COMMAND as root of a new user namespace
# that maps the ids 0 to 65535 onto themselves (so files get their real
# owners) and has a binfmt_misc of its own, where armhf programs run through
# qemu-arm-static as Debian's qemu-user-static registers it.
with_arm_binfmt() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --user --mount --propagation private -- bash -c '
    set -e
    tries=0
    until [[ -n $(cat /proc/self/gid_map) ]]; do
      ((++tries < 200)) || exit 97
      sleep 0.05
    done
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
      { echo "booted board: no binfmt_misc of its own in a user namespace (Linux 6.7 or later needed)" >&2; exit 98; }
    cat /usr/lib/binfmt.d/qemu-arm.conf >/proc/sys/fs/binfmt_misc/register
    exec "$@"' with-arm-binfmt "$@" &
  local pid=$! tries=0
  until [[ $(readlink "/proc/$pid/ns/user") != "$(readlink /proc/self/ns/user)" ]]; do
    ((++tries < 200)) || { kill "$pid"; return 1; }
    sleep 0.05
  done
  printf '0 0 65536\n' >"/proc/$pid/uid_map"
  printf '0 0 65536\n' >"/proc/$pid/gid_map"
  wait "$pid"
}

# q WORD...: the words quoted for the shell that runs a hook string.
q() {
  kit_quote "$@"
  printf '%s' "$kit_quoted"
}

rm -rf "$out"
mkdir -p "$out"
ssh-keygen -q -t ed25519 -N '' -C booted-board -f "$out/key"
# The site key of the machine ID: 32 random bytes, which each boot writes to
# its board's data partition, not into the image. The key SWUpdate's images
# are signed with, its certificate in the image.
head -c 32 /dev/urandom >"$out/machine-id.key"
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=tarn-info-board \
  -addext extendedKeyUsage=emailProtection -keyout "$out/swupdate-key.pem" -out "$out/swupdate-cert.pem" 2>/dev/null
# The board's packages come from the archive this machine's apt uses.
eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
mirrors=()
# shellcheck disable=SC2154 # set by apt-config
for file in "$list" "$parts"*.list "$parts"*.sources; do
  [[ -s $file ]] && mirrors+=("$file")
done
((${#mirrors[@]} > 0)) || { echo "booted board: apt has no sources" >&2; exit 1; }
rootfs=$work/rootfs
rm -rf "$rootfs"
(
  umask 022
  # The board's ssh host keys are made here: openssh-server's own
  # ssh-keygen takes about half a minute under qemu-user.
  # shellcheck disable=SC2016 # $1 is the hooks' own argument
  with_arm_binfmt mmdebstrap --mode=unshare --arch=armhf --variant=apt \
    --skip=check/qemu --skip=essential/unlink \
    --include=systemd-sysv,udev,dbus,openssh-server,python3,prometheus-node-exporter,rauc,swupdate,linux-image-armmp \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
    --setup-hook="sync-in $(q "$cache") /var/cache/apt/archives" \
    --essential-hook="cp -R $(q "$tree/board/image")/. \"\$1\"/" \
    --essential-hook='mkdir -p "$1/etc/ssh" && ssh-keygen -A -f "$1"' \
    --customize-hook="sync-out /var/cache/apt/archives $(q "$cache")" \
    --customize-hook="copy-out /var/log/dpkg.log $(q "$out")" \
    --customize-hook="sh $(q "$tree/board/customize.sh") \"\$1\" $(q "$deb" "$out/key.pub" "$out/swupdate-cert.pem")" \
    bookworm "$rootfs" "${mirrors[@]}"
)
cp "$rootfs"/boot/vmlinuz-* "$out/vmlinuz"
cp "$rootfs"/boot/initrd.img-* "$out/initrd.img"
cp "$rootfs"/usr/lib/linux-image-*/imx6q-sabrelite.dtb "$out/"
dpkg-query --admindir="$rootfs/var/lib/dpkg" -W >"$out/packages"
# An SD card's size is a power of 2: 2 GiB, the root's partition from 1 MiB,
# the data partition the last 16 MiB (board_data_offset in qemu.sh, where the
# booted board writes each board's data partition into its card).
truncate -s 2G "$out/board.img"
printf 'label: dos\nstart=2048, size=4159488, type=83\nstart=4161536, type=83\n' | sfdisk -q "$out/board.img"
mke2fs -q -t ext4 -L board-root -E offset=1048576 -d "$rootfs" "$out/board.img" 2031M
rm -rf "$rootfs"
