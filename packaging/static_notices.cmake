# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Build step: writes the licence notices that go with the static binary
# wherever it is passed on without its Debian package: the binary holds code
# of the C library and of GCC's runtime libraries, and a board that is not
# Debian has no copyright files of theirs. Into OUTPUT_DIR go
#   NOTICE                 what the binary holds, under which terms, and what
#                          whoever passes it on must carry and offer
#   tarn-info.copyright    tarn-info's own (the Debian copyright file)
#   SOURCE.copyright       the build machine's copyright file of each linked
#                          package, by source package (glibc, gcc-12)
#   common-licenses/NAME   each licence text those files refer to as
#                          /usr/share/common-licenses/NAME
# PACKAGES is what built_using.cmake wrote: "package<TAB>source (= version)".
#
#   cmake -DPACKAGES=linked-packages -DCOPYRIGHT=copyright -DOUTPUT_DIR=notices
#         -DVERSION=0.1.0 -DARCH=arm64 -P static_notices.cmake
cmake_minimum_required(VERSION 3.20)

foreach(_var PACKAGES COPYRIGHT OUTPUT_DIR VERSION ARCH)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "static_notices.cmake: ${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}/common-licenses")
file(COPY_FILE "${COPYRIGHT}" "${OUTPUT_DIR}/tarn-info.copyright")

file(STRINGS "${PACKAGES}" _lines)
set(_sources "")
set(_held "")
set(_glibc_version VERSION)
foreach(_line IN LISTS _lines)
  if(NOT _line MATCHES "^([^\t]+)\t(([^ ]+) \\(= ([^)]+)\\))$")
    message(FATAL_ERROR "${PACKAGES}: not 'package<TAB>source (= version)': ${_line}")
  endif()
  set(_package "${CMAKE_MATCH_1}")
  set(_source "${CMAKE_MATCH_3}")
  set(_version "${CMAKE_MATCH_4}")
  if(_source IN_LIST _sources)
    continue()
  endif()
  list(APPEND _sources "${_source}")
  set(_copyright "/usr/share/doc/${_package}/copyright")
  if(NOT EXISTS "${_copyright}")
    message(FATAL_ERROR "static_notices.cmake: ${_package}, linked into the binary, has no ${_copyright}")
  endif()
  file(REAL_PATH "${_copyright}" _copyright)
  file(COPY_FILE "${_copyright}" "${OUTPUT_DIR}/${_source}.copyright")

  # The licence texts the copyright file leaves to Debian's common-licenses.
  file(READ "${_copyright}" _text)
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" _refs "${_text}")
  list(REMOVE_DUPLICATES _refs)
  foreach(_ref IN LISTS _refs)
    if(NOT EXISTS "${_ref}")
      message(FATAL_ERROR "static_notices.cmake: ${_copyright} refers to ${_ref}, which this machine lacks")
    endif()
    get_filename_component(_name "${_ref}" NAME)
    file(COPY_FILE "${_ref}" "${OUTPUT_DIR}/common-licenses/${_name}")
  endforeach()

  if(_source STREQUAL "glibc")
    set(_glibc_version "${_version}")
    set(_terms "the GNU C Library: LGPL-2.1-or-later, a few parts\n  under other free licences")
  elseif(_source MATCHES "^gcc-[0-9]+$")
    set(_terms "GCC's runtime libraries libgcc and libstdc++:\n  GPL-3.0-or-later WITH GCC-exception-3.1")
  else()
    set(_terms "under the terms the file gives")
  endif()
  string(APPEND _held "- ${_source} ${_version}, ${_terms} (${_source}.copyright)\n")
endforeach()
if(NOT _sources)
  message(WARNING "static_notices.cmake: no package of the build machine is linked in; NOTICE names none")
  set(_held "- (this build machine's dpkg named none: find out which C library and\n  runtime the toolchain linked in, and add their notices here)\n")
endif()

file(WRITE "${OUTPUT_DIR}/NOTICE"
"tarn-info ${VERSION} (${ARCH}) is one statically linked binary. Besides
tarn-info's own code (MIT; its Unicode tables also under the Unicode data
licence: tarn-info.copyright) it holds code of these libraries, linked in
from the build machine's Debian packages:

${_held}
The licence texts that the copyright files refer to as
/usr/share/common-licenses/NAME are in common-licenses/.

Whoever passes the binary on, alone or in a product, passes this folder on
with it. The GNU C Library's licence (LGPL 2.1, section 6) also asks that
whoever gets the binary can relink it with a changed library: give them,
or offer in writing, the library's source, Debian's source package of the
version above (apt-get source glibc=${_glibc_version}, or
https://snapshot.debian.org/package/glibc/${_glibc_version}/), and tarn-info's
source, which builds the binary again (its release presets). The GCC
Runtime Library Exception puts no such condition on the runtime's code.
")
