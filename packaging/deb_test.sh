#!/bin/bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Checks the tarn-info Debian packages as a board or a server would receive
# them: unpacks each with dpkg-deb, checks the control fields (Built-Using
# included), that exactly the expected files are inside and match the
# sources (the manual page with this version in its footer, the changelog
# made from CHANGELOG.md, the copyright file with the licences of
# LICENSES/, the README made from README.md), that the binary is built for
# the package's architecture, carries no .comment section and has an ELF
# package note with the package's name, version and architecture, that the
# maintainer scripts look after every unit, runs the packaged binary (under
# qemu-user for ARM) on the sample root file system and the installed
# documentation's examples on the installed sample; the server package
# tarn-info-fleet holds the rules and the playbook alone, which the board
# package lacks. lintian must report no error and no warning on each
# package and on the source package (.dsc).
# Usage: deb_test.sh [SOURCE.dsc] PACKAGE.deb...
# Installs what it runs when missing (cmake, dpkg-dev, file, gzip, binutils,
# lintian, qemu-user), with scripts/install-deps.sh.
set -uo pipefail

root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd) || exit 1
# shellcheck source=testing/kit.sh
. "$root/testing/kit.sh"
# shellcheck source=testing/arch.sh
. "$root/testing/arch.sh"
# shellcheck source=testing/fuse_banks.sh
. "$root/testing/fuse_banks.sh"
kit_begin deb_test
fuse_banks_at "$root"
project_version=$(sh "$root/packaging/project_version.sh" "$root") || die "no project version"
expected_report=$(fuse_bank_report sample)$'\n'
# Sorted as `sort` sorts in the C locale; the override only in packages of
# the static binary.
expected_files=(
    etc/ansible/facts.d/tarn_info.fact
    etc/default/tarn-info
    usr/bin/tarn-info
    usr/lib/swupdate/conf.d/90-tarn-info-hwrevision
    usr/lib/systemd/system/sys-subsystem-nvmem-devices-.device.d/tarn-info.conf
    usr/lib/systemd/system/sysinit.target.wants/tarn-info-machine-id-check.service
    usr/lib/systemd/system/tarn-info-.service.d/hardening.conf
    usr/lib/systemd/system/tarn-info-hostname.service
    usr/lib/systemd/system/tarn-info-hwrevision.service
    usr/lib/systemd/system/tarn-info-machine-id-check.service
    usr/lib/systemd/system/tarn-info-textfile.service
    usr/lib/tarn-info/derive-machine-id
    usr/lib/tarn-info/init
    usr/lib/tarn-info/machine-id-check
    usr/lib/tarn-info/machine-id-setup
    usr/lib/tarn-info/prometheus-textfile
    usr/lib/tarn-info/rauc-system-info
    usr/lib/tarn-info/removal-guard.sh
    usr/lib/tarn-info/set-hostname
    usr/lib/tarn-info/swupdate-hwrevision
    usr/lib/tarn-info/values.sh
    usr/lib/tarn-info/wait-for-fuses
    usr/lib/tmpfiles.d/tarn-info.conf
    usr/lib/udev/rules.d/60-tarn-info.rules
    usr/share/bash-completion/completions/tarn-info
    usr/share/doc/tarn-info/README.md
    usr/share/doc/tarn-info/changelog.Debian.gz
    usr/share/doc/tarn-info/copyright
    usr/share/doc/tarn-info/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem
    usr/share/doc/tarn-info/integrations.md
    usr/share/fish/vendor_completions.d/tarn-info.fish
    usr/share/initramfs-tools/hooks/tarn-info
    usr/share/initramfs-tools/scripts/init-bottom/tarn-info
    usr/share/licenses/tarn-info/NOTICE
    usr/share/licenses/tarn-info/common-licenses/Artistic
    usr/share/licenses/tarn-info/common-licenses/GFDL-1.2
    usr/share/licenses/tarn-info/common-licenses/GPL
    usr/share/licenses/tarn-info/common-licenses/GPL-2
    usr/share/licenses/tarn-info/common-licenses/GPL-3
    usr/share/licenses/tarn-info/common-licenses/LGPL
    usr/share/licenses/tarn-info/common-licenses/LGPL-2.1
    usr/share/licenses/tarn-info/gcc-12.copyright
    usr/share/licenses/tarn-info/glibc.copyright
    usr/share/licenses/tarn-info/tarn-info.copyright
    usr/share/lintian/overrides/tarn-info
    usr/share/man/man1/tarn-info.1.gz
    usr/share/mender/inventory/mender-inventory-tarn-info
    usr/share/tarn-info/mender-device-identity
    usr/share/zsh/vendor-completions/_tarn-info
    var/lib/prometheus/node-exporter/tarn_info.prom
)
# The server package: the rules (and the accepted duplicates' example) and
# the playbook, nothing a board runs.
fleet_files=(
    usr/share/doc/tarn-info-fleet/changelog.Debian.gz
    usr/share/doc/tarn-info-fleet/copyright
    usr/share/lintian/overrides/tarn-info-fleet
    usr/share/tarn-info/ansible/tarn-info-inventory.yml
    usr/share/tarn-info/prometheus/accepted-duplicates.rules.yml
    usr/share/tarn-info/prometheus/alertmanager-routes.yml
    usr/share/tarn-info/prometheus/tarn-info.rules.yml
)
export LC_ALL=C

if (($# == 0)); then
    echo "usage: $0 [SOURCE.dsc] PACKAGE.deb..." >&2
    exit 2
fi

# What the checks run, installed when missing; a check whose tool is missing
# must fail, not pass unseen.
sh "$root/scripts/install-deps.sh" cmake dpkg-dev file gzip binutils lintian qemu-user || die "cannot install what the checks run"
for tool in cmake dpkg-deb dpkg-parsechangelog file gzip readelf lintian; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done

tmp= && kit_tmpdir tmp

check_built_using() {
    local field=$1 static=$2 entry name names=""
    if [[ $static == no ]]; then
        [[ -z $field ]] || fail "dynamically linked binary, yet Built-Using is '$field'"
        return
    fi
    local -a entries
    IFS=, read -ra entries <<<"$field"
    for entry in "${entries[@]}"; do
        entry=${entry# }
        if [[ ! $entry =~ ^([a-z0-9][a-z0-9+.-]+)\ \(=\ ([^\ \)]+)\)$ ]]; then
            fail "Built-Using entry '$entry' is not 'source (= version)'"
            continue
        fi
        name=${BASH_REMATCH[1]}
        names+=" $name"
    done
    # That the versions are the archive's of today is build-debs.sh's check,
    # made with apt in the root the packages are built in.
    [[ $names == *' glibc'* ]] || fail "Built-Using names no glibc: '$field'"
    [[ $names =~ \ gcc-[0-9]+ ]] || fail "Built-Using names no gcc-N: '$field'"
}

check_control() {
    local deb=$1 arch=$2 static=$3 name version field
    name=$(dpkg-deb -f "$deb" Package)
    version=$(dpkg-deb -f "$deb" Version)
    [[ $name == tarn-info ]] || fail "Package is '$name'"
    # A release carries the project version; a build between releases the
    # project version, "+" or "~", and its commit's time and id; then the
    # Debian revision.
    [[ $version =~ ^${project_version//./\\.}([~+]git[0-9]{8}\.[0-9]{6}\.[0-9a-f]{7,})?-1$ ]] ||
        fail "Version '$version' is neither the project version $project_version nor a build of it, with revision 1"
    [[ $(dpkg-deb -f "$deb" Homepage) == https://?* ]] || fail "no Homepage field"
    [[ $(dpkg-deb -f "$deb" Bugs) =~ ^(mailto:[^@\ ]+@[^@\ ]+|https://[^\ ]+)$ ]] || fail "Bugs is not a mailto: or https: URI"
    [[ $(basename -- "$deb") == "tarn-info_${version}_${arch}.deb" ]] ||
        fail "file name does not match Version '$version' and Architecture '$arch'"
    arch_set "$arch" || fail "unexpected Architecture '$arch'"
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
    check_built_using "$(dpkg-deb -f "$deb" Built-Using)" "$static"
}

# gzip -9 -n: no name and no time stamp in the header (flags, then time
# stamp, all zero), and the best compression (extra flags 2).
check_gzip_header() {
    [[ $(od -An -tx1 -j3 -N6 -- "$1" | tr -d ' \n') == 000000000002 ]] ||
        fail "$2 is not compressed with gzip -9 -n (name, time stamp or level in its header)"
}

check_man_page() {
    local man=$1 version=$2 deb=$3 page th
    page=$(gzip -dc -- "$man") || { fail "the manual page does not decompress"; return; }
    th=$(sed -n '/^\.TH /p' <<<"$page")
    local pattern=${version//./\\.}
    pattern=${pattern//+/\\+}
    [[ $th =~ ^\.TH\ TARN-INFO\ 1\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ \"tarn-info\ ${pattern}\"\ \"User\ Commands\"$ ]] ||
        fail "the manual page's .TH line is '$th', not version $version and a date"
    # Apart from the .TH line, the page is docs/tarn-info.1 with the
    # package's Bugs and Homepage in REPORTING BUGS.
    cmake -DSOURCE="$root/docs/tarn-info.1" -DOUTPUT="$tmp/tarn-info.1" "-DVERSION=$version" -DEPOCH=0 \
        "-DBUGS=$(dpkg-deb -f "$deb" Bugs)" "-DHOMEPAGE=$(dpkg-deb -f "$deb" Homepage)" \
        -P "$root/packaging/man_page.cmake" >/dev/null
    diff <(sed '/^\.TH /d' "$tmp/tarn-info.1") <(sed '/^\.TH /d' <<<"$page") >/dev/null ||
        fail "the manual page differs from docs/tarn-info.1 beyond its .TH line and REPORTING BUGS"
    check_gzip_header "$man" "the manual page"
}

check_changelog() {
    local changelog=$1 version=$2 parsed
    check_gzip_header "$changelog" "the changelog"
    gzip -dc -- "$changelog" >"$tmp/changelog" || { fail "the changelog does not decompress"; return; }
    parsed=$(dpkg-parsechangelog -l "$tmp/changelog" -S Source 2>&1 &&
        dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>&1) ||
        fail "dpkg-parsechangelog rejects the changelog: $parsed"
    [[ $parsed == "tarn-info"$'\n'"$version" ]] ||
        fail "the changelog's newest entry is '$parsed', not tarn-info $version"
    # Every change of CHANGELOG.md's newest section is in it, word for word.
    local item words
    while IFS= read -r item; do
        words=$(tr -s ' \n' ' ' <"$tmp/changelog")
        [[ $words == *"$item"* ]] || fail "the changelog lacks CHANGELOG.md's item '$item'"
    done < <(awk '/^## /{n++} /^- / && !first {first=n} n==first && /^- /{sub(/^- /, ""); print}' "$root/CHANGELOG.md" |
        sed 's/\[\([^]]*\)\]([^)]*)/\1/g')
}

check_copyright() {
    local copyright=$1 licence text body
    [[ $(head -n1 -- "$copyright") == 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ]] ||
        fail "the copyright file is not in the machine-readable format"
    # Each licence's terms, as LICENSES/ has them, stand in its paragraph.
    for text in $(sh "$root/packaging/product_licences.sh" "$root"); do
        licence=$root/LICENSES/$text.txt
        body=$(awk -v name="$text" '$0 == "License: " name {on=1; next} on && /^[^ ]/ {on=0} on' "$copyright" |
            sed 's/^ //; s/^\.$//' | tr -s ' \n\t' ' ')
        [[ -n $body && $(sed '/^Copyright /d; /^MIT License$/d' "$licence" | tr -s ' \n\t' ' ') == *"${body# }"* ]] ||
            fail "the copyright file does not hold the terms of LICENSES/$text.txt"
    done
}

# The note that `readelf --notes` and systemd-coredump show (.note.package),
# kept through stripping. Needs readelf 2.39 or later to decode it.
check_package_note() {
    local binary=$1 arch=$2 version=$3 want note
    want="{\"name\":\"tarn-info\",\"version\":\"$version\",\"architecture\":\"$arch\"}"
    note=$(readelf --notes --wide -- "$binary" | sed -n 's/.*Packaging Metadata: //p')
    [[ $note == "$want" ]] || fail "usr/bin/tarn-info's package note is '$note', not '$want'"
}

check_contents() {
    local deb=$1 tree=$2 static=$3 version=$4 listed expected
    listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
    expected=$(printf '%s\n' "${expected_files[@]}")
    [[ $static == yes ]] || expected=$(grep -v '^usr/share/lintian/\|^usr/share/licenses/' <<<"$expected")
    [[ $listed == "$expected" ]] || fail "holds other files than expected:"$'\n'"$listed"
    # The list of docs/install.md ("The board package holds", the path first on each
    # line) is the package's.
    local documented
    documented=$(awk '/The board package holds$/ { want = 1; next }
        want && /^```/ { if (on) exit; on = 1; next }
        on { sub(/^\//, "", $1); print $1 }' "$root/docs/install.md" | sort)
    [[ $static == yes ]] || documented=$(grep -v '^usr/share/lintian/' <<<"$documented")
    [[ $documented == "$listed" ]] ||
        fail "docs/install.md lists other files than the package holds:"$'\n'"$(diff <(echo "$documented") <(echo "$listed"))"
    [[ -x $tree/usr/bin/tarn-info ]] || fail "usr/bin/tarn-info is not executable"
    readelf -S -W -- "$tree/usr/bin/tarn-info" | grep -q ' \.comment ' &&
        fail "usr/bin/tarn-info still has a .comment section"
    # The build's own version is the package's without the Debian revision.
    local upstream=${version%-*}
    check_package_note "$tree/usr/bin/tarn-info" "$(dpkg-deb -f "$deb" Architecture)" "$upstream"
    local installed
    for installed in bash-completion/completions/tarn-info zsh/vendor-completions/_tarn-info \
        fish/vendor_completions.d/tarn-info.fish; do
        cmp -s -- "$tree/usr/share/$installed" "$root/completion/${installed##*/}" ||
            fail "usr/share/$installed differs from completion/${installed##*/}"
    done
    if ! cmake "-DREADME=$root/README.md" "-DPACKAGE_PART=$root/packaging/debian/README.package.md" \
        "-DOUTPUT=$tmp/README.md" -P "$root/packaging/package_readme.cmake" >/dev/null ||
        ! cmp -s -- "$tree/usr/share/doc/tarn-info/README.md" "$tmp/README.md"; then
        fail "the README is not the one packaging/package_readme.cmake makes of README.md"
    fi
    check_man_page "$tree/usr/share/man/man1/tarn-info.1.gz" "$upstream" "$deb"
    check_changelog "$tree/usr/share/doc/tarn-info/changelog.Debian.gz" "$version"
    check_copyright "$tree/usr/share/doc/tarn-info/copyright"
    # debhelper's maintainer scripts look after exactly the units the
    # package ships: their state recorded on install, restarted on upgrade
    # if running, their links purged.
    local units named unit
    # A unit without [Install] is enabled by the package's own link, in
    # sysinit.target.wants: there is no state of it to record.
    units=$(cd "$tree/usr/lib/systemd/system" 2>/dev/null && grep -l -x '\[Install\]' -- *.service | sort)
    [[ -n $units ]] || fail "the package ships no systemd unit"
    [[ $(readlink "$tree/usr/lib/systemd/system/sysinit.target.wants/tarn-info-machine-id-check.service") == \
        ../tarn-info-machine-id-check.service ]] ||
        fail "the package does not enable tarn-info-machine-id-check.service itself"
    named=$(dpkg-deb -I "$deb" postinst 2>/dev/null | sed -n "s/.*deb-systemd-helper update-state '\([^']*\)'.*/\1/p" | sort)
    [[ $named == "$units" ]] || fail "postinst records the units '${named//$'\n'/ }', the package ships '${units//$'\n'/ }'"
    for unit in $units; do
        dpkg-deb -I "$deb" postinst 2>/dev/null | grep -q "deb-systemd-invoke try-restart .*'$unit'" ||
            fail "postinst does not restart a running $unit on upgrade"
        dpkg-deb -I "$deb" postrm 2>/dev/null | grep -q "deb-systemd-helper purge .*'$unit'" ||
            fail "postrm does not purge the links of $unit"
    done
    # The conffiles are exactly the files the package ships below /etc, so
    # that dpkg keeps a board's own edits of each on upgrade.
    local conffiles shipped
    conffiles=$(dpkg-deb -I "$deb" conffiles 2>/dev/null | sort)
    shipped=$(cd -- "$tree" && find etc -type f 2>/dev/null | sed 's|^|/|' | sort)
    [[ $conffiles == "$shipped" ]] ||
        fail "conffiles '${conffiles//$'\n'/ }' are not the files below /etc, '${shipped//$'\n'/ }'"
}

# Errors and warnings fail; overrides must be used, and say why. The tags are
# judged here (--fail-on none), so a non-zero status means lintian did not run.
check_lintian() {
    local deb=$1 report
    report=$(lintian --fail-on none --pedantic --display-info --show-overrides -- "$deb" 2>&1) ||
        fail "lintian exits with status $?:"$'\n'"$report"
    grep -E '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"
    grep -E 'unused-override|mismatched-override' <<<"$report" && fail "lintian finds overrides that match nothing"
    echo "lintian: $(basename -- "$deb"):"
    sed -n 's/^/    /p' <<<"$report"
}

check_binary() {
    local binary=$1 arch=$2 out err status
    local -a launcher
    arch_set "$arch"
    read -ra launcher <<<"$arch_launcher"
    out=$(cd "$tmp" && ROOTFS_BASE=$root/examples/rootfs "${launcher[@]}" "$binary" 2>"$tmp/err"; echo "status $?")
    status=${out##*status }
    out=${out%status *}
    err=$(<"$tmp/err")
    [[ $status == 0 ]] || fail "exit status $status on examples/rootfs (stderr: $err)"
    [[ -z $err ]] || fail "wrote to stderr: $err"
    [[ $out == "$expected_report" ]] || fail "report differs:"$'\n'"$out"
}

# The installed documentation works where it is installed: the sample is the
# tree's, every reference leads to what the package holds
# (package_docs_test.sh), and each example of
# the README that shows a run ("$ tarn-info ..." and its output), run in the
# documentation folder on the installed sample, prints what the README shows.
check_docs() {
    local tree=$1 arch=$2 doc=$1/usr/share/doc/tarn-info line trimmed
    local fenced=no command="" expected="" out examples=0
    local -a launcher words
    arch_set "$arch"
    read -ra launcher <<<"$arch_launcher"
    cmp -s -- "$doc/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem" \
        "$root/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem" ||
        fail "the installed sample differs from examples/rootfs"
    # The guide and the manual page also name the server package's files.
    rm -rf -- "$tmp/both"
    cp -a -- "$tree" "$tmp/both"
    [[ -z $fleet_deb ]] || dpkg-deb -x "$fleet_deb" "$tmp/both"
    sh "$root/packaging/package_docs_test.sh" "$tmp/both" >"$tmp/docs.log" 2>&1 ||
        fail "the installed documentation refers to what the package lacks:"$'\n'"$(grep -v '^ok [0-9]* - ' "$tmp/docs.log")"
    while IFS= read -r line; do
        trimmed=${line#"${line%%[! ]*}"}
        if [[ $trimmed == '```'* ]]; then
            if [[ $fenced == yes && -n $command ]]; then
                read -ra words <<<"${command#tarn-info}"
                out=$(cd -- "$doc" && ROOTFS_BASE=examples/rootfs "${launcher[@]}" "$tree/usr/bin/tarn-info" "${words[@]}" 2>&1)
                [[ $out$'\n' == "$expected" ]] ||
                    fail "the README's example '$command' prints in $doc:"$'\n'"$out"
                examples=$((examples + 1))
            fi
            if [[ $fenced == yes ]]; then fenced=no; else fenced=yes; fi
            command="" expected=""
        elif [[ $fenced == yes && -z $command && -z $expected && $line == '$ tarn-info'* ]]; then
            command=${line#\$ }
        elif [[ $fenced == yes && -n $command ]]; then
            expected+=$line$'\n'
        fi
    done <"$doc/README.md"
    ((examples >= 4)) || fail "the README shows $examples runs with their output, not the four layouts"
}

# The server package: its files, its fields, and that installing it where
# 0.1.0's board package is takes those files over without a conflict.
check_fleet() {
    local deb=$1 tree=$2 listed version
    listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
    [[ $listed == "$(printf '%s\n' "${fleet_files[@]}")" ]] || fail "holds other files than expected:"$'\n'"$listed"
    [[ $(dpkg-deb -f "$deb" Architecture) == all ]] || fail "Architecture is not all"
    version=$(dpkg-deb -f "$deb" Version)
    [[ $(basename -- "$deb") == "tarn-info-fleet_${version}_all.deb" ]] || fail "file name does not match Version '$version'"
    [[ -z $(dpkg-deb -f "$deb" Depends) ]] || fail "Depends is '$(dpkg-deb -f "$deb" Depends)': a server needs nothing of the board's"
    local field
    for field in Breaks Replaces; do
        [[ $(dpkg-deb -f "$deb" "$field") == 'tarn-info (<< 0.1.0-1~)' ]] ||
            fail "$field is '$(dpkg-deb -f "$deb" "$field")', not 'tarn-info (<< 0.1.0-1~)' (0.1.0's board package held its files)"
    done
    if ! dpkg --compare-versions 0.1.0 lt 0.1.0-1~ || ! dpkg --compare-versions "$version" ge 0.1.0-1~; then
        fail "the Breaks bound does not lie between 0.1.0 and $version"
    fi
    cmp -s -- "$tree/usr/share/tarn-info/prometheus/tarn-info.rules.yml" "$root/integrations/prometheus/tarn-info.rules.yml" ||
        fail "the rules differ from integrations/prometheus/tarn-info.rules.yml"
    cmp -s -- "$tree/usr/share/tarn-info/ansible/tarn-info-inventory.yml" "$root/integrations/ansible/tarn-info-inventory.yml" ||
        fail "the playbook differs from integrations/ansible/tarn-info-inventory.yml"
    check_copyright "$tree/usr/share/doc/tarn-info-fleet/copyright"
}

fleet_deb=
for package in "$@"; do
    [[ $package != */tarn-info-fleet_*.deb && $package != tarn-info-fleet_*.deb ]] || fleet_deb=$package
done
for package in "$@"; do
    kit_prefix="$(basename -- "$package"): "
    kit_count
    before=$kit_failed
    if [[ $package == *.dsc ]]; then
        [[ $(sed -n 's/^Format: //p' "$package") == '3.0 (quilt)' ]] || fail "the source package is not 3.0 (quilt)"
        grep -q "^ [0-9a-f]\{64\} [0-9]* tarn-info_[^ ]*\.orig\.tar\.gz$" "$package" ||
            fail "the source package has no .orig.tar.gz"
        check_lintian "$package"
        kit_count
        ((kit_failed > before)) || pass "every check of the source package"
        continue
    fi
    tree=$tmp/tree
    rm -rf -- "$tree"
    if ! dpkg-deb -x "$package" "$tree"; then
        fail "dpkg-deb -x failed"
        continue
    fi
    if [[ $(dpkg-deb -f "$package" Package) == tarn-info-fleet ]]; then
        check_fleet "$package" "$tree"
        check_lintian "$package"
        kit_count
        ((kit_failed > before)) || pass "every check of the server package"
        continue
    fi
    arch=$(dpkg-deb -f "$package" Architecture)
    description=$(file -b -- "$tree/usr/bin/tarn-info")
    if [[ $description == *'statically linked'* ]]; then static=yes; else static=no; fi
    if ! arch_set "$arch" || ! [[ $description =~ $arch_machine ]]; then
        fail "binary is not for $arch: $description"
    fi
    check_control "$package" "$arch" "$static"
    check_contents "$package" "$tree" "$static" "$(dpkg-deb -f "$package" Version)"
    check_binary "$tree/usr/bin/tarn-info" "$arch"
    check_docs "$tree" "$arch"
    check_lintian "$package"
    kit_count
    ((kit_failed > before)) || pass "every check of the package ($arch, static: $static)"
done
kit_prefix=
finish
