#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Builds the tree the way Yocto's cmake.bbclass and Buildroot's pkg-cmake
# drive CMake, for amd64, arm64 and armhf: their configure options, a
# toolchain file of each kind that confines look-ups to a sysroot, their
# generators (Ninja; Unix Makefiles for Buildroot), the tests off, a DESTDIR
# install. Then checks that the binary, the manual page, the bash, zsh and
# fish completions and the integrations are installed (the scripts naming
# their shared rule file where the image has it), that nothing meant only for
# Debian packages is, and that the binary (under qemu-user for ARM) prints the
# sample's report.
#
# For ARM the sysroot is a staged folder like a recipe sysroot or Buildroot's
# staging, made of links to Debian's cross libraries in /usr/TRIPLET; for
# amd64 it is /. Yocto's toolchain file also confines programs to the
# sysroot and a folder of host tools, as HOSTTOOLS_DIR and the native
# sysroot do there.
#
# Usage: distro_build_test.sh [yocto|buildroot]...   (default both)
# Needs cmake, ninja, make, gzip, file, g++ and the cross g++, qemu-user.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=testing/kit.sh
. "$root/testing/kit.sh"
# shellcheck source=testing/arch.sh
. "$root/testing/arch.sh"
# shellcheck source=testing/fuse_banks.sh
. "$root/testing/fuse_banks.sh"
kit_begin distro_build_test
fuse_banks_at "$root"
version=$(sh "$root/packaging/project_version.sh" "$root")
styles=${*:-yocto buildroot}
expected_report=$(fuse_bank_report sample)
tmp= && kit_tmpdir tmp

# The sources as a recipe unpacks them: the working tree, without history or
# build folders.
src=$tmp/src
mkdir -p "$src"
# shellcheck disable=SC2016 # the inner sh expands them
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 sh -c '
  for f; do [ -e "$f" ] && printf "%s\n" "$f"; done' sh | tar -cf - -T -) | tar -xf - -C "$src"

# A staged target sysroot for cross builds: usr/include and usr/lib of the
# target, and the cross folder itself, which libc.so's linker script names.
stage_sysroot() {
  sysroot=$tmp/sysroot-$triplet
  [ -d "$sysroot" ] && return 0
  mkdir -p "$sysroot/usr"
  ln -s "/usr/$triplet/include" "$sysroot/usr/include"
  ln -s "/usr/$triplet/lib" "$sysroot/usr/lib"
  ln -s usr/lib "$sysroot/lib"
  ln -s "/usr/$triplet" "$sysroot/usr/$triplet"
}

# Host tools Yocto's builds may run: the cross tools, ninja and gzip.
stage_hosttools() {
  hosttools=$tmp/hosttools-$triplet
  [ -d "$hosttools" ] && return 0
  mkdir -p "$hosttools/usr/bin"
  for tool in gcc g++ ar ranlib nm objcopy objdump readelf strip ld as; do
    [ -x "/usr/bin/$triplet-$tool" ] && ln -s "/usr/bin/$triplet-$tool" "$hosttools/usr/bin/$triplet-$tool"
  done
  for tool in ninja gzip; do
    ln -s "$(command -v "$tool")" "$hosttools/$tool"
    ln -s "$(command -v "$tool")" "$hosttools/usr/bin/$tool"
  done
}

yocto_toolchain() {
  if [ "$arch" = amd64 ]; then
    roots="/ $hosttools"
    sysroot_line=""
  else
    roots="$sysroot $hosttools"
    sysroot_line="set(CMAKE_SYSROOT \"$sysroot\")"
  fi
  cat <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $processor)
set(CMAKE_C_COMPILER /usr/bin/$triplet-gcc)
set(CMAKE_CXX_COMPILER /usr/bin/$triplet-g++)
set(CMAKE_AR /usr/bin/$triplet-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB /usr/bin/$triplet-ranlib CACHE FILEPATH "Archive indexer")
set(CMAKE_C_FLAGS "-O2 -pipe -g -feliminate-unused-debug-types" CACHE STRING "CFLAGS")
set(CMAKE_CXX_FLAGS "-O2 -pipe -g -feliminate-unused-debug-types -fvisibility-inlines-hidden" CACHE STRING "CXXFLAGS")
set(CMAKE_C_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "CFLAGS for release")
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "CXXFLAGS for release")
set(CMAKE_EXE_LINKER_FLAGS "-Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed" CACHE STRING "LDFLAGS")
set(CMAKE_FIND_ROOT_PATH $roots)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PROGRAM_PATH "/")
$sysroot_line
EOF
}

buildroot_toolchain() {
  if [ "$arch" = amd64 ]; then staging=/; else staging=$sysroot; fi
  cat <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $processor)
set(CMAKE_C_FLAGS "-D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -O2 -g0 -D_FORTIFY_SOURCE=1" CACHE STRING "Buildroot CFLAGS")
set(CMAKE_CXX_FLAGS "-D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -O2 -g0 -D_FORTIFY_SOURCE=1" CACHE STRING "Buildroot CXXFLAGS")
set(CMAKE_EXE_LINKER_FLAGS "" CACHE STRING "Buildroot LDFLAGS for executables")
set(CMAKE_INSTALL_SO_NO_EXE 0)
set(CMAKE_PROGRAM_PATH /usr/bin)
set(CMAKE_SYSROOT "$staging")
set(CMAKE_FIND_ROOT_PATH "$staging")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT DEFINED CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Buildroot build configuration")
endif()
set(CMAKE_C_COMPILER /usr/bin/$triplet-gcc)
set(CMAKE_CXX_COMPILER /usr/bin/$triplet-g++)
EOF
}

# Configure, build and install as each build system does.
build_yocto() {
  cmake -G Ninja -DCMAKE_MAKE_PROGRAM=ninja "$src" -DCMAKE_INSTALL_PREFIX:PATH=/usr \
    -DCMAKE_INSTALL_BINDIR:PATH=bin -DCMAKE_INSTALL_SBINDIR:PATH=sbin \
    -DCMAKE_INSTALL_LIBEXECDIR:PATH=libexec -DCMAKE_INSTALL_SYSCONFDIR:PATH=/etc \
    -DCMAKE_INSTALL_SHAREDSTATEDIR:PATH=../com -DCMAKE_INSTALL_LOCALSTATEDIR:PATH=/var \
    -DCMAKE_INSTALL_LIBDIR:PATH=lib -DCMAKE_INSTALL_INCLUDEDIR:PATH=include \
    -DCMAKE_INSTALL_DATAROOTDIR:PATH=share -DPYTHON_EXECUTABLE:PATH=python3 \
    -DPython_EXECUTABLE:PATH=python3 -DPython3_EXECUTABLE:PATH=python3 -DLIB_SUFFIX= \
    -DCMAKE_INSTALL_SO_NO_EXE=0 "-DCMAKE_TOOLCHAIN_FILE=$work/toolchain.cmake" \
    -DCMAKE_NO_SYSTEM_FROM_IMPORTED=1 -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON \
    -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DBUILD_TESTING=OFF -Wno-dev
  cmake --build "$work/build" --target all
  DESTDIR=$work/image cmake --build "$work/build" --target install
}
build_buildroot() {
  cmake "$src" -G"Unix Makefiles" -DCMAKE_MAKE_PROGRAM=make \
    "-DCMAKE_TOOLCHAIN_FILE=$work/toolchain.cmake" -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_RUNSTATEDIR=/run -DCMAKE_COLOR_MAKEFILE=OFF -DBUILD_DOC=OFF \
    -DBUILD_DOCS=OFF -DBUILD_EXAMPLE=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TEST=OFF \
    -DBUILD_TESTS=OFF -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=ON
  cmake --build "$work/build" -- -j"$(nproc)"
  DESTDIR=$work/image cmake --install "$work/build"
}

check_image() {
  image=$work/image
  completions="bash-completion/completions/tarn-info zsh/vendor-completions/_tarn-info
    fish/vendor_completions.d/tarn-info.fish"
  for file in usr/bin/tarn-info usr/share/man/man1/tarn-info.1.gz; do
    [ -f "$image/$file" ] || fail "$file is not installed"
  done
  for file in $completions; do
    [ -f "$image/usr/share/$file" ] || fail "usr/share/$file is not installed"
  done
  # The integrations' scripts source their shared rule file by the path the
  # prefix gives it, which must be a file of the image.
  for script in usr/lib/tarn-info/prometheus-textfile usr/lib/tarn-info/rauc-system-info \
    usr/lib/tarn-info/set-hostname usr/lib/tarn-info/swupdate-hwrevision \
    etc/ansible/facts.d/tarn_info.fact usr/share/mender/inventory/mender-inventory-tarn-info \
    usr/share/tarn-info/mender-device-identity; do
    sourced=$(sed -n "s/^\. '\(.*\)'\$/\1/p" "$image/$script" 2>/dev/null)
    if [ -z "$sourced" ] || [ ! -f "$image$sourced" ]; then
      fail "$script is not installed, or sources '$sourced', which is not in the image"
    fi
  done
  # For the fleet's servers: the alert rules and the inventory playbook.
  for file in usr/share/tarn-info/prometheus/tarn-info.rules.yml \
    usr/share/tarn-info/ansible/tarn-info-inventory.yml; do
    [ -f "$image/$file" ] || fail "$file is not installed"
  done
  for unit in hostname hwrevision textfile; do
    [ -f "$image/usr/lib/systemd/system/tarn-info-$unit.service" ] ||
      fail "tarn-info-$unit.service is not installed"
  done
  # Yocto fails on installed files no package takes (installed-vs-shipped).
  # The integrations' guide and example do belong in a plain installation
  # (Yocto's -doc package takes them); these files do not.
  for debian_only in usr/share/doc/tarn-info/copyright usr/share/doc/tarn-info/changelog.gz \
    usr/share/doc/tarn-info/README.md usr/share/lintian; do
    [ ! -e "$image/$debian_only" ] || fail "$debian_only is installed, though only the Debian package wants it"
  done
  [ -x "$image/usr/bin/tarn-info" ] || return 0
  description=$(file -b "$image/usr/bin/tarn-info")
  echo "$description" | grep -Eq "$machine" || fail "the binary is not for $arch: $description"
  gzip -dc "$image/usr/share/man/man1/tarn-info.1.gz" | grep -q "^\.TH TARN-INFO 1 .* \"tarn-info $version\"" ||
    fail "the manual page does not carry version $version"
  for file in $completions; do
    cmp -s "$image/usr/share/$file" "$root/completion/${file##*/}" ||
      fail "usr/share/$file differs from completion/${file##*/}"
  done
  # shellcheck disable=SC2086 # the emulator and its options, if any
  out=$(ROOTFS_BASE=$root/examples/rootfs $arch_launcher "$image/usr/bin/tarn-info" 2>&1) ||
    fail "exit status $? on the sample: $out"
  [ "$out" = "$expected_report" ] || fail "report on the sample differs: $out"
}

for style in $styles; do
  for arch in amd64 arm64 armhf; do
    arch_set "$arch"
    triplet=$arch_triplet processor=$arch_processor machine=$arch_machine
    kit_prefix="$style-$arch: "
    kit_count
    failures_before=$kit_failed
    work=$tmp/$style-$arch
    mkdir -p "$work/build"
    [ "$arch" = amd64 ] || stage_sysroot
    stage_hosttools
    "${style}_toolchain" >"$work/toolchain.cmake"
    phase "$style-$arch"
    if (cd "$work/build" && "build_$style") >"$work/log" 2>&1; then
      check_image
    else
      tail -n 40 "$work/log" >&2
      fail "configure, build or install failed"
    fi
    kit_count
    [ "$kit_failed" -gt "$failures_before" ] ||
      pass "installed $(cd "$work/image" && find . -type f | sort | tr '\n' ' ')"
  done
done
kit_prefix=
finish
