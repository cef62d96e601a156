#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The package's initramfs-tools hook with mkinitramfs itself, for Debian's
# arm64 kernel: a Debian 12 minbase root with initramfs-tools (mmdebstrap),
# that kernel's modules and configuration unpacked into it, the package
# installed with dpkg -i, then initramfs images made and listed.
#   - Debian's kernel as it is: the fuse driver (nvmem-imx-ocotp) is a
#     module and must be in the initramfs; the i.MX8M SoC driver
#     (soc-imx8m) is built in, and the initramfs must not try to load it.
#   - The same kernel's modules with soc-imx8m as a module, as a kernel
#     configured with CONFIG_SOC_IMX8M=m has it: the initramfs must hold it
#     and load it at its start (conf/modules), since nothing else would. The
#     module stands in as a copy of another module under its name (depmod,
#     modprobe and mkinitramfs go by the file's name).
#   - That again with the SoC driver's lines taken out of the hook, to show
#     that the listing tells the difference.
# Usage: hook_test.sh PACKAGE.deb
#   (the build host's architecture, as packaging/build-debs.sh makes it;
#   needs root and Debian's archive, downloads the
#   arm64 kernel package (about 70 MB), takes a minute or two)
set -eu
repo=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=testing/kit.sh
. "$repo/testing/kit.sh"
kit_begin initramfs_hook_test

[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, chroot, namespaces)"
kit_tmpdir work
# shellcheck disable=SC2154 # kit_tmpdir set it
root=$work/root
[ $# -eq 1 ] || die "usage: hook_test.sh PACKAGE.deb"
deb=$1
sh "$repo/scripts/install-deps.sh" mmdebstrap >&2 || die "cannot install mmdebstrap"

phase "a Debian 12 minbase root with initramfs-tools, and arm64's package lists"
arch=$(dpkg --print-architecture)
kit_debian_root "$root" --architectures="$arch,arm64" --skip=cleanup/apt/lists --include=initramfs-tools,zstd

phase "Debian's arm64 kernel: its modules and configuration, unpacked"
kernel=$(chroot "$root" apt-cache depends linux-image-arm64:arm64 |
  sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1)
[ -n "$kernel" ] || die "no kernel package behind linux-image-arm64"
# shellcheck disable=SC2016 # for the inner shell
(cd "$root/tmp" && chroot "$root" sh -c 'cd /tmp && apt-get download -q "$1"' sh "$kernel") \
  >"$work/download.log" 2>&1 || die "cannot download $kernel: $(tail -n 5 "$work/download.log")"
dpkg-deb -x "$root"/tmp/linux-image-*.deb "$work/kernel"
# Below /usr/lib since Debian 13, /lib before.
modules_dir=$work/kernel/usr/lib/modules
[ -d "$modules_dir" ] || modules_dir=$work/kernel/lib/modules
version=$(ls "$modules_dir")
mkdir -p "$root/usr/lib/modules" "$root/boot"
cp -a "$modules_dir/$version" "$root/usr/lib/modules/"
cp "$work/kernel/boot/config-$version" "$root/boot/"
check "Debian's kernel builds the fuse driver as a module and the SoC driver in" \
  "CONFIG_NVMEM_IMX_OCOTP=m
CONFIG_SOC_IMX8M=y" "$(grep -E '^CONFIG_(SOC_IMX8M|NVMEM_IMX_OCOTP)=' "$root/boot/config-$version" | sort)"
chroot "$root" depmod "$version"

phase "the package, and an initramfs for $version"
cp "$deb" "$root/tmp/tarn-info.deb"
chroot "$root" dpkg -i /tmp/tarn-info.deb >"$work/dpkg.log" 2>&1 || die "dpkg -i: $(tail -n 20 "$work/dpkg.log")"
# Only the modules the hooks ask for: Debian's MODULES=most would take them
# all, the SoC driver with them.
sed -i 's/^MODULES=.*/MODULES=list/' "$root/etc/initramfs-tools/initramfs.conf"
hook=$root/usr/share/initramfs-tools/hooks/tarn-info

# listing NAME: makes the initramfs NAME with the hook as it is now and
# prints its file list, then conf/modules.
listing() {
  chroot "$root" mkinitramfs -o "/tmp/$1.img" "$version" >"$work/$1.log" 2>&1 ||
    { printf 'mkinitramfs failed: %s\n' "$(tail -n 20 "$work/$1.log")"; return 1; }
  chroot "$root" lsinitramfs "/tmp/$1.img" >"$work/$1.list"
  rm -rf "$root/tmp/$1"
  chroot "$root" unmkinitramfs "/tmp/$1.img" "/tmp/$1"
  # With early firmware, unmkinitramfs puts the main archive below main/.
  conf=$root/tmp/$1/conf/modules
  [ -e "$conf" ] || conf=$root/tmp/$1/main/conf/modules
  cat "$conf" 2>/dev/null || true
}

# The module's path below the kernel's folder, whatever its compression.
ko() { printf 'usr/lib/modules/%s/kernel/drivers/%s.ko' "$version" "$1"; }
has() { grep -E -c "^$(ko "$1")(\.xz|\.zst|\.gz)?\$" "$work/$2.list" || true; }
loads() { printf '%s\n' "$1" | grep -c -x soc-imx8m || true; }

modules=$(listing debian)
check "Debian's kernel: the initramfs holds the fuse driver" 1 "$(has nvmem/nvmem-imx-ocotp debian)"
check "Debian's kernel: the initramfs holds the boot path's program" 1 \
  "$(grep -c -x usr/lib/tarn-info/machine-id-setup "$work/debian.list")"
check "Debian's kernel: the built-in SoC driver is not loaded as a module" 0 "$(loads "$modules")"

phase "the kernel's modules with soc-imx8m as a module"
mkdir -p "$root/$(dirname "$(ko soc/imx/soc-imx8m)")"
cp "$root/$(ko nvmem/nvmem-imx-ocotp)" "$root/$(ko soc/imx/soc-imx8m)"
chroot "$root" depmod "$version"
modules=$(listing module)
check "the initramfs holds the SoC driver" 1 "$(has soc/imx/soc-imx8m module)"
check "the initramfs loads it at its start (conf/modules)" 1 "$(loads "$modules")"
check "and holds the fuse driver" 1 "$(has nvmem/nvmem-imx-ocotp module)"

phase "the same without the hook's SoC driver lines"
cp "$hook" "$work/hook.kept"
sed -i -e 's/ soc-imx8m$//' -e 's/^  force_load soc-imx8m$/  :/' "$hook"
modules=$(listing without)
cp "$work/hook.kept" "$hook"
check "without them, no SoC driver in the initramfs" 0 "$(has soc/imx/soc-imx8m without)"
check "without them, nothing loads it" 0 "$(loads "$modules")"
check "without them, the fuse driver is still there" 1 "$(has nvmem/nvmem-imx-ocotp without)"
finish
