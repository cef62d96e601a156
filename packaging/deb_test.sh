#!/bin/bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks tarn-info Debian packages as a board would receive them: unpacks each
# with dpkg-deb, checks the control fields, that exactly the binary, the
# manual page and the bash completion are inside and match the sources, that
# the binary is built for the package's architecture, and runs the packaged
# binary (under qemu-user for ARM) on the sample root file system.
# Usage: deb_test.sh PACKAGE.deb...   Needs dpkg-deb, file, gzip, qemu-user.
set -uo pipefail

root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd) || exit 1
expected_report=$'cpu_id: 2a1f09c45d3b7e16\nreg_id: 000013a78e2f4c51\nhw_variant: 0258\nserial_num: 0020481163\nmac_addr: 00:04:9f:07:b2:e1\n'
expected_files=$'etc/ansible/facts.d/tarn_info.fact\netc/default/tarn-info\nusr/bin/tarn-info\nusr/lib/systemd/system/tarn-info-hostname.service\nusr/lib/systemd/system/tarn-info-textfile.service\nusr/lib/tarn-info/prometheus-textfile\nusr/lib/tarn-info/rauc-system-info\nusr/lib/tarn-info/set-hostname\nusr/share/bash-completion/completions/tarn-info\nusr/share/doc/tarn-info/examples/mender-device-identity\nusr/share/doc/tarn-info/integrations.md\nusr/share/man/man1/tarn-info.1.gz\nusr/share/mender/inventory/mender-inventory-tarn-info'

if (($# == 0)); then
    echo "usage: $0 PACKAGE.deb..." >&2
    exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-deb.XXXXXX") || exit 1
trap 'rm -rf -- "$tmp"' EXIT

failures=0
fail() {
    echo "FAIL $package: $*" >&2
    failures=$((failures + 1))
}

# What `file` says about a binary for each architecture, the emulator that
# runs it and the emulator's library root for dynamically linked binaries.
machine_of() {
    case $1 in
        amd64) echo 'ELF 64-bit LSB .*x86-64' ;;
        arm64) echo 'ELF 64-bit LSB .*ARM aarch64' ;;
        armhf) echo 'ELF 32-bit LSB .*ARM, EABI5' ;;
    esac
}
launcher_of() {
    local host
    host=$(dpkg --print-architecture 2>/dev/null)
    [[ $1 == "$host" ]] && return 0
    case $1 in
        amd64) echo "qemu-x86_64 -L /usr/x86_64-linux-gnu" ;;
        arm64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu" ;;
        armhf) echo "qemu-arm -L /usr/arm-linux-gnueabihf" ;;
    esac
}

check_control() {
    local deb=$1 arch=$2 static=$3 name version field
    name=$(dpkg-deb -f "$deb" Package)
    version=$(dpkg-deb -f "$deb" Version)
    [[ $name == tarn-info ]] || fail "Package is '$name'"
    [[ $(basename -- "$deb") == "tarn-info_${version}_${arch}.deb" ]] ||
        fail "file name does not match Version '$version' and Architecture '$arch'"
    [[ -n $(machine_of "$arch") ]] || fail "unexpected Architecture '$arch'"
    [[ $(dpkg-deb -f "$deb" Section) == utils ]] || fail "Section is not utils"
    [[ $(dpkg-deb -f "$deb" Maintainer) == *?' <'?*@?*'>' ]] || fail "Maintainer is not 'name <address>'"
    # A one-line summary, then at least one line of long description.
    (($(dpkg-deb -f "$deb" Description | wc -l) >= 2)) || fail "Description has no long part"
    field=$(dpkg-deb -f "$deb" Depends)
    if [[ $static == yes && -n $field ]]; then
        fail "static binary, yet Depends is '$field'"
    elif [[ $static == no && -z $field ]]; then
        fail "dynamically linked binary, yet Depends is empty"
    fi
}

check_contents() {
    local deb=$1 tree=$2 listed man
    listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
    [[ $listed == "$expected_files" ]] || fail "holds other files than expected:"$'\n'"$listed"
    [[ -x $tree/usr/bin/tarn-info ]] || fail "usr/bin/tarn-info is not executable"
    cmp -s -- "$tree/usr/share/bash-completion/completions/tarn-info" "$root/completion/tarn-info" ||
        fail "the completion differs from completion/tarn-info"
    man=$tree/usr/share/man/man1/tarn-info.1.gz
    gzip -dc -- "$man" 2>/dev/null | cmp -s - "$root/docs/tarn-info.1" ||
        fail "the manual page does not decompress to docs/tarn-info.1"
    # Flags, then time stamp: gzip -n leaves both zero.
    [[ $(od -An -tx1 -j3 -N5 -- "$man" | tr -d ' \n') == 0000000000 ]] ||
        fail "the manual page's gzip header holds a name or a time stamp"
}

check_run() {
    local binary=$1 arch=$2 out err status
    local -a launcher
    read -ra launcher <<<"$(launcher_of "$arch")"
    out=$(cd "$tmp" && ROOTFS_BASE=$root/examples/rootfs "${launcher[@]}" "$binary" 2>"$tmp/err"; echo "status $?")
    status=${out##*status }
    out=${out%status *}
    err=$(<"$tmp/err")
    [[ $status == 0 ]] || fail "exit status $status on examples/rootfs (stderr: $err)"
    [[ -z $err ]] || fail "wrote to stderr: $err"
    [[ $out == "$expected_report" ]] || fail "report differs:"$'\n'"$out"
}

for package in "$@"; do
    before=$failures
    tree=$tmp/tree
    rm -rf -- "$tree"
    if ! dpkg-deb -x "$package" "$tree"; then
        fail "dpkg-deb -x failed"
        continue
    fi
    arch=$(dpkg-deb -f "$package" Architecture)
    description=$(file -b -- "$tree/usr/bin/tarn-info")
    if [[ $description == *'statically linked'* ]]; then static=yes; else static=no; fi
    [[ $description =~ $(machine_of "$arch") ]] ||
        fail "binary is not for $arch: $description"
    check_control "$package" "$arch" "$static"
    check_contents "$package" "$tree"
    check_run "$tree/usr/bin/tarn-info" "$arch"
    ((failures == before)) && echo "deb_test: $(basename -- "$package") ok ($arch, static: $static)"
done
((failures == 0)) || echo "deb_test: $failures failures" >&2
((failures == 0))
