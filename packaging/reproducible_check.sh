#!/bin/bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds the native release binary twice, from two copies of the tree at
# unrelated paths of different lengths, with different umask, time zone,
# locale and parallelism, and the amd64 Debian packages twice with
# packaging/build-debs.sh (each in a root of its own, with different umask
# and time zone), and compares them byte for byte. The copies hold the
# working tree as it is (uncommitted changes included), without its
# history, so SOURCE_DATE_EPOCH comes from here.
# Usage: reproducible_check.sh   Exit status 1 when anything differs. Needs
# root for the packages (TARN_DEBIAN_ROOT: see build-debs.sh).
set -euo pipefail

root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
if [[ -z ${SOURCE_DATE_EPOCH-} ]] && epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null); then
    export SOURCE_DATE_EPOCH=$epoch
fi

# shellcheck source=testing/kit.sh
. "$root/testing/kit.sh"
kit_begin reproducible_check
tmp= && kit_tmpdir tmp

copy_tree() {
    local dest=$1
    mkdir -p -- "$dest"
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd -- "$root" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do if [[ -e $f ]]; then printf '%s\0' "$f"; fi; done |
            tar --null -T - -cf -) | tar -xf - -C "$dest"
    else
        (cd -- "$root" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$dest"
    fi
}

# build DIR UMASK TZ LANG JOBS: release build, install and package in DIR.
build() {
    local dir=$1
    (
        cd -- "$dir"
        umask "$2"
        export TZ=$3 LC_ALL=$4 CMAKE_BUILD_PARALLEL_LEVEL=$5
        cmake --preset release >/dev/null
        cmake --build --preset release >/dev/null
        DESTDIR=$dir/stage cmake --install build/release --strip --prefix /usr >/dev/null
    )
}
# debs DIR UMASK TZ: the amd64 packages of this tree (build-debs.sh packs
# its own copy of it, with the version its history gives), in DIR/debs.
debs() {
    (cd -- "$1" && umask "$2" && TZ=$3 sh "$root/packaging/build-debs.sh" "$1/debs" amd64 >"$1/debs.log" 2>&1) ||
        die "build-debs.sh failed in $1: $(tail -n 20 "$1/debs.log")"
}

first=$tmp/a
second=$tmp/second-copy/of/the/tarn-info-sources
copy_tree "$first"
copy_tree "$second"
build "$first" 022 UTC C 1
build "$second" 002 Pacific/Auckland C.UTF-8 "$(nproc)"

# compare WHAT A B: the two files are the same bytes.
compare() {
    local what=$1 sum_a sum_b
    sum_a=$(sha256sum <"$2" | cut -d' ' -f1)
    sum_b=$(sha256sum <"$3" | cut -d' ' -f1)
    check "reproducible: $what $sum_a" "$sum_a" "$sum_b"
}
debs "$first" 022 UTC
debs "$second" 077 Pacific/Auckland
compare "usr/bin/tarn-info" "$first/stage/usr/bin/tarn-info" "$second/stage/usr/bin/tarn-info"
compare "build/release/tarn-info/tarn-info (unstripped)" \
    "$first/build/release/tarn-info/tarn-info" "$second/build/release/tarn-info/tarn-info"
for file in "$first"/debs/*.deb "$first"/debs/*.dsc "$first"/debs/*.orig.tar.gz "$first"/debs/*.debian.tar.xz; do
    name=${file##*/}
    compare "$name" "$file" "$second/debs/$name"
done
kit_count
if ((kit_failed)) && command -v diffoscope >/dev/null; then
    for file in "$first"/debs/*.deb; do
        diffoscope "$file" "$second/debs/${file##*/}" >&2 || true
    done
fi
finish
