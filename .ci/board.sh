#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The kernel's own OCOTP driver on three emulated i.MX machines: boots
# Debian's armhf kernel with an initramfs holding busybox, the static armhf
# release binary and board/init, once per machine, and compares every run of
# board/cases with the same binary under qemu-arm on a copy of the fuses.
# Nothing of the kernel or busybox is installed on the host: their packages
# are downloaded and unpacked under build/board/cache. (The machine ID's
# derivation is checked in ctest: derive_cli.)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
# shellcheck source-path=SCRIPTDIR/..
. testing/kit.sh
. board/qemu.sh
kit_begin board
qemu_init

phase "tools"
sh scripts/install-deps.sh build qemu-system-arm qemu-user cpio device-tree-compiler \
    gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf xxd gzip xz-utils util-linux busybox dash python3
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

phase "kernel and busybox for armhf"
cache=build/board/cache
mkdir -p "$cache"
# Other jobs may hold dpkg's or apt's locks for a while.
retry() {
    local tries=0
    until "$@"; do
        tries=$((tries + 1))
        ((tries < 90)) || return 1
        echo "board: '$*' failed, trying again in 10 s"
        sleep 10
    done
}
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    echo "board: adding armhf as a foreign architecture of this machine's dpkg, to download the armhf kernel and busybox (undo with dpkg --remove-architecture armhf)"
    retry dpkg --add-architecture armhf
fi
if ! apt-cache show busybox-static:armhf >/dev/null 2>&1; then
    retry apt-get -o DPkg::Lock::Timeout=900 update -qq
fi
# The metapackage depends on the versioned kernel package, whose name
# changes with each ABI bump.
kernel_package=$(apt-cache depends linux-image-armmp:armhf |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ :]*\)\(:armhf\)\{0,1\}$/\1/p' | head -n 1)
[[ -n $kernel_package ]] || { echo "board: no kernel behind linux-image-armmp:armhf" >&2; exit 1; }
echo "kernel package: $kernel_package"
for package in "$kernel_package" busybox-static:armhf; do
    name=${package%%:*}
    if [[ ! -e $cache/$name.stamp ]]; then
        rm -rf "${cache:?}/$name" "$cache/$name"_*.deb
        (cd "$cache" && retry apt-get download -q "${name}:armhf")
        deb=$(ls "$cache/$name"_*.deb)
        dpkg-deb -x "$deb" "$cache/$name"
        touch "$cache/$name.stamp"
    fi
done
kernel_root=$cache/$kernel_package
vmlinuz=$(ls "$kernel_root"/boot/vmlinuz-*)
dtbs=$(dirname "$(ls "$kernel_root"/usr/lib/linux-image-*/imx6q-sabrelite.dtb)")
modules=$(ls -d "$kernel_root"/lib/modules/*)
busybox=$cache/busybox-static/bin/busybox

phase "static armhf release binary"
cmake --preset release-armhf >/dev/null
cmake --build --preset release-armhf
rm -rf build/release-armhf/board-stage
DESTDIR=$PWD/build/release-armhf/board-stage cmake --install build/release-armhf --strip --prefix /usr >/dev/null
tool=build/release-armhf/board-stage/usr/bin/tarn-info

work=build/board/work
rm -rf "$work"
mkdir -p "$work"
arm-linux-gnueabihf-gcc -marm -static -Os -Wall -Wextra -Werror -o "$work/semihost-exit" board/semihost-exit.c

phase "initramfs"
root=$work/initramfs
mkdir -p "$root"/{bin,lib/modules,etc,proc,sys,dev,tmp}
chmod 1777 "$root/tmp"
cp "$busybox" "$tool" "$work/semihost-exit" "$root/bin/"
cp board/init board/cases "$root/"
printf 'root:x:0:0:root:/:/bin/sh\nnobody:x:65534:65534:nobody:/:/bin/sh\n' >"$root/etc/passwd"
printf 'root:x:0:\nnogroup:x:65534:\n' >"$root/etc/group"
# The modules and those they depend on, dependencies first, uncompressed.
loaded=" "
add_module() {
    local file
    file=$(find "$modules/kernel" -name "$1.ko" -o -name "$1.ko.xz" | head -n 1)
    [[ -n $file ]] || file=$(find "$modules/kernel" -name "${1//_/-}.ko*" -o -name "${1//-/_}.ko*" | head -n 1)
    [[ -n $file ]] || { echo "board: no module $1" >&2; exit 1; }
    local name
    name=$(basename "${file%.xz}" .ko)
    [[ $loaded == *" $name "* ]] && return
    local text=$work/$name.ko
    case $file in
        *.xz) xz -dc "$file" >"$text" ;;
        *) cp "$file" "$text" ;;
    esac
    local dep
    for dep in $(tr '\0' '\n' <"$text" | sed -n 's/^depends=//p' | tr ',' ' '); do
        add_module "$dep"
    done
    loaded="$loaded$name "
    # insmod in this order: the file names sort as they were added.
    mv "$text" "$root/lib/modules/$(printf '%02d' "$(wc -w <<<"$loaded")")-$name.ko"
}
add_module nvmem-imx-ocotp
add_module imx2_wdt
# The Ethernet driver, which takes its MAC address from the fuses, and the
# GPIO driver its PHY reset line needs.
add_module gpio-mxc
add_module fec
ls "$root/lib/modules"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.cpio.gz"

phase "fuse images"
sh board/fuse-images.sh "$tree" "$work/images"
# Bound in this order; sample first, since the SoC driver reads the first node.
# The Ethernet driver reads its MAC address from the typical bank, whose MAC
# bytes make a valid address in either order.
mac_image="typical"
images=(sample counting typical typical-locked digi-cc6 toradex-colibri-imx6ull digi-cc8mmini typical-read-only
    typical-locked-error-flag)

# boot MACHINE: boots the machine (board/qemu.sh) with one fuse node per
# image, in the foreground; its exit status goes to DIR/qemu.status.
boot() {
    qemu_machine "$1"
    local dir=$work/$1 dtb=$dtbs/$machine_dtb.dtb
    mkdir -p "$dir"
    fdtget "$dtb" "$machine_node" compatible >/dev/null # the node must exist
    # The kernel's node keeps its address, where QEMU emulates nothing.
    local stock_address
    stock_address=$(fdtget -t x "$dtb" "$machine_node" reg | cut -d' ' -f1)
    local slots="stock:$stock_address.efuse"
    local loaders=()
    local image device address
    while read -r image device address; do
        # typical-read-only holds typical; typical-locked-error-flag holds typical-locked with
        # the error flag of HW_OCOTP_CTRL set, as a read-locked word sets it.
        local fuses=${image%-read-only} ctrl=0
        fuses=${fuses%-error-flag}
        [[ $image == *-error-flag ]] && ctrl=0x200
        sh board/fuse-registers.sh "$work/images/$fuses.bin" "$machine_bank_size" "$dir/$image.regs" "$ctrl"
        loaders+=(-device "loader,file=$dir/$image.regs,addr=0x$address,force-raw=on")
        slots="$slots,$image:$device"
    done < <(sh board/make-dtb.sh "$dtb" "$dir/$machine_dtb.dtb" "$machine_node" "$machine_bank_base" \
        "$machine_bank_size" "$machine_ethernet" "$mac_image" "${images[@]}")
    local serial
    mapfile -t serial < <(qemu_serial "file:$dir/serial.log")
    qemu_start "$dir" 120 -M "$1" -m "$machine_ram" -smp 1 \
        -kernel "$vmlinuz" -dtb "$dir/$machine_dtb.dtb" -initrd "$work/initramfs.cpio.gz" \
        -append "console=$machine_console mem=$machine_mem panic=-1 quiet tarn_slots=$slots tarn_mac=$mac_image:$(fdtget -t x "$dir/$machine_dtb.dtb" "$machine_ethernet" reg | cut -d' ' -f1).ethernet" \
        -display none -monitor none "${serial[@]}" -no-reboot \
        -semihosting-config enable=on,userspace=on "${loaders[@]}"
    local status=0
    qemu_wait "$qemu_pid" || status=$?
    echo "$status" >"$dir/qemu.status"
}

phase "boots"
machines=(sabrelite mcimx6ul-evk mcimx7d-sabre)
for machine in "${machines[@]}"; do
    boot "$machine" &
done
wait
phase "boots done"

# The references under qemu-arm, one machine per job. Some run as nobody, who
# must reach the tool and the fuse copies: so they work in a folder every user
# can enter, wherever the checkout is.
references=
kit_tmpdir references
chmod 755 "$references"
for machine in "${machines[@]}"; do
    dir=$work/$machine
    if [[ $(cat "$dir/qemu.status" 2>/dev/null) == 0 ]]; then
        sh board/check.sh "$machine" "$dir/serial.log" "$work/images" "$tool" board/cases "$tree" \
            "$references/$machine" >"$dir/check.log" 2>&1 && echo 0 >"$dir/check.status" || echo 1 >"$dir/check.status" &
    fi
done
wait
for machine in "${machines[@]}"; do
    dir=$work/$machine
    status=$(cat "$dir/qemu.status" 2>/dev/null || echo "none: the boot was not set up")
    echo "=== $machine"
    [[ ! -e $dir/check.log ]] || cat "$dir/check.log"
    check "$machine: QEMU ended with status 0" 0 "$status"
    check "$machine: every case and bank as on the host (check.sh)" 0 "$(cat "$dir/check.status" 2>/dev/null)"
    if [[ $status != 0 || $(cat "$dir/check.status" 2>/dev/null) != 0 ]]; then
        echo "--- $machine: the end of the serial log"
        tail -n 40 "$dir/serial.log" | tr -d '\r'
    fi
done
phase "checks done"
finish
