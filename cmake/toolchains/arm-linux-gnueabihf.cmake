# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# 32-bit ARMv7 hard-float Linux (Debian armhf) with Debian's
# g++-arm-linux-gnueabihf; tests run under qemu-user.
set(TARN_CROSS_TRIPLET arm-linux-gnueabihf)
set(TARN_CROSS_PROCESSOR arm)
set(TARN_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
