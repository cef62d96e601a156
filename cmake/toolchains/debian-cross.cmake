# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Shared part of the Debian cross toolchains: the including file sets
# TARN_CROSS_TRIPLET, TARN_CROSS_PROCESSOR and TARN_CROSS_QEMU first.
#
# Debian's cross compilers are named after the GNU triplet and find their own
# headers and libraries; the target's runtime libraries live in /usr/<triplet>,
# which is also where qemu-user looks for the dynamic loader (-L).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TARN_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${TARN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TARN_CROSS_TRIPLET}-g++)

set(TARN_CROSS_SYSROOT "/usr/${TARN_CROSS_TRIPLET}" CACHE PATH
  "Target root with the runtime libraries, for finding packages and for qemu -L")
set(CMAKE_FIND_ROOT_PATH ${TARN_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The end-to-end tests exec the launcher themselves (no PATH search), so it has
# to be an absolute path; CTest and test discovery accept it as well.
# Without qemu-user the bare name stays, and CTest says what is missing.
find_program(TARN_CROSS_QEMU_PROGRAM ${TARN_CROSS_QEMU} NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARN_CROSS_QEMU_PROGRAM)
  set(TARN_CROSS_QEMU_PROGRAM ${TARN_CROSS_QEMU})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARN_CROSS_QEMU_PROGRAM} -L ${TARN_CROSS_SYSROOT})
set(TARN_TEST_LAUNCHER "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE STRING
  "Command list the end-to-end tests run the tool binary with")
