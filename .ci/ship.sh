#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What ships: every test on arm64 and armhf under qemu-user, the static
# release binaries, the Debian source package and binary packages for amd64,
# arm64 and armhf (packaging/build-debs.sh), checks of the packages (lintian
# among them), builds as Yocto and Buildroot make them, and a
# reproducibility check of the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

# git: the packaging checks copy the tree as git lists it.
sh scripts/install-deps.sh test g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user file gzip binutils dpkg-dev lintian make git mmdebstrap
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# shellcheck source=testing/kit.sh
. testing/kit.sh
kit_begin ship

declare -A counts
for target in arm64 armhf; do
    phase "cross-$target: build and test under qemu"
    cmake --preset "cross-$target" >/dev/null
    cmake --build --preset "cross-$target"
    ctest --preset "cross-$target"
    counts[$target]=$(ctest --preset "cross-$target" -N | sed -n 's/^Total Tests: //p')
    echo "cross-$target: ${counts[$target]} tests"
done
# The native suite, when the README's test command has built it (CI's first step).
if [[ -d build/dev ]]; then
    counts[native]=$(ctest --preset dev -N -L '^unit$' | sed -n 's/^Total Tests: //p')
    echo "native: ${counts[native]} tests"
else
    counts[native]=${counts[arm64]}
fi
check "arm64 runs as many tests as the native build" "${counts[native]}" "${counts[arm64]}"
check "armhf runs as many tests as the native build" "${counts[native]}" "${counts[armhf]}"

for preset in release release-arm64 release-armhf; do
    phase "$preset: static binary"
    dir=build/$preset
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    rm -rf "$dir/stage"
    DESTDIR=$PWD/$dir/stage cmake --install "$dir" --strip --prefix /usr >/dev/null
    file "$dir/stage/usr/bin/tarn-info"
    echo "$preset: $(stat -c %s "$dir/stage/usr/bin/tarn-info") bytes stripped"
done
# The tests of what was just built (label long), from the tests' build.
[[ -d build/dev ]] || cmake --preset dev >/dev/null
# The licence notices that go with the binary alone, beside it in the stage.
check_shown "the licence notices beside the binary: static_notices_test.sh" \
    ctest --preset dev -R '^package_static_notices$'

phase "Debian packages: dpkg-buildpackage in a clean Debian 12 root, amd64, arm64, armhf"
# One root for the run's package builds (this step's, the release's, the
# booted board's).
export TARN_DEBIAN_ROOT=${TARN_DEBIAN_ROOT:-$PWD/build/debian-root.tar}
rm -rf build/debs
check_shown "build-debs.sh: source package, binaries, Built-Using as the archive has it" \
    sh packaging/build-debs.sh build/debs
packages=(build/debs/*.deb)
for package in "${packages[@]}"; do
    echo "$package:"
    dpkg-deb -c "$package"
done
check_shown "the packages: deb_test.sh" ctest --preset dev -R '^package_deb$'
check_shown "the prerm's removal guard and the initramfs hook, from the package" \
    ctest --preset dev -R '^(removal_guard|initramfs_hook)$'

phase "from 0.1.0's one package to the board and server packages"
# 0.1.0's amd64 package as it was released: the last commit of its release
# day, packed with the release marker, built with its own CPack.
old_commit=$(git rev-list -1 --before="2026-12-21T00:00:00Z" HEAD)
rm -rf build/old-0.1.0 && mkdir -p build/old-0.1.0/src
git archive "$old_commit" | tar -xf - -C build/old-0.1.0/src
printf 'version 0.1.0\ncommit %s\nepoch %s\n' "$old_commit" "$(git log -1 --format=%ct "$old_commit")" \
    >build/old-0.1.0/src/.tarn-release
(cd build/old-0.1.0/src && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null &&
    cd build/release && umask 022 && cpack >/dev/null)
TARN_OLD_DEB=$(ls "$PWD"/build/old-0.1.0/src/build/release/tarn-info_0.1.0_amd64.deb)
export TARN_OLD_DEB
check_shown "0.1.0 to the split packages with apt and dpkg: fleet_upgrade_test.sh" \
    ctest --preset dev -R '^package_fleet_upgrade$'

phase "builds as Yocto's cmake.bbclass and Buildroot's pkg-cmake run them"
check_shown "the builds as Yocto and Buildroot run them: distro_build_test.sh" ctest --preset dev -R '^package_distro_build$'

phase "reproducibility"
check_shown "two builds are byte-identical: reproducible_check.sh" ctest --preset dev -R '^package_reproducible$'
phase "done"
finish
