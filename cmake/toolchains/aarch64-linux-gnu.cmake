# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# 64-bit ARMv8 Linux (Debian arm64) with Debian's g++-aarch64-linux-gnu; tests
# run under qemu-user.
set(TARN_CROSS_TRIPLET aarch64-linux-gnu)
set(TARN_CROSS_PROCESSOR aarch64)
set(TARN_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
