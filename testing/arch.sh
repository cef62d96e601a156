# shellcheck shell=sh
# shellcheck disable=SC2034 # the scripts that source this use them
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The architectures the tree builds for, in one table: Debian's name, the GNU
# triplet of Debian's cross compilers, CMake's processor name, what file(1)
# says of a binary (an extended regular expression) and the qemu-user that
# runs one.
#
# arch_set ARCH: for amd64, arm64 (also called aarch64) or armhf sets
# arch_triplet, arch_processor, arch_machine and arch_qemu; returns 1 for
# another name. Then arch_launcher is empty where the host runs the binaries
# itself, else the emulator with Debian's cross libraries as its root
# ("qemu-arm -L /usr/arm-linux-gnueabihf"), a word list to split.

arch_set() {
  case $1 in
    amd64) arch_triplet=x86_64-linux-gnu arch_processor=x86_64 arch_machine='ELF 64-bit LSB .*x86-64' arch_qemu=qemu-x86_64 ;;
    arm64 | aarch64) arch_triplet=aarch64-linux-gnu arch_processor=aarch64 arch_machine='ELF 64-bit LSB .*ARM aarch64' arch_qemu=qemu-aarch64 ;;
    armhf) arch_triplet=arm-linux-gnueabihf arch_processor=arm arch_machine='ELF 32-bit LSB .*ARM, EABI5' arch_qemu=qemu-arm ;;
    *) return 1 ;;
  esac
  if [ "$arch_triplet" = "$(uname -m)-linux-gnu" ]; then
    arch_launcher=
  else
    arch_launcher="$arch_qemu -L /usr/$arch_triplet"
  fi
}
