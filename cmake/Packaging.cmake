# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What `cmake --install` puts beside the binary, and the Debian package CPack
# makes of it (`cpack` in the build folder, after the build).

# The manual page, compressed the way man-db looks for it. gzip -n leaves the
# name and time stamp out of the header, so the bytes depend on the page only.
find_program(TARN_GZIP gzip REQUIRED)
set(_tarn_man_page "${PROJECT_BINARY_DIR}/man/tarn-info.1")
add_custom_command(
  OUTPUT "${_tarn_man_page}.gz"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/docs/tarn-info.1" "${_tarn_man_page}"
  COMMAND "${TARN_GZIP}" -9 -n -f "${_tarn_man_page}"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/tarn-info.1"
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(tarn_man_page ALL DEPENDS "${_tarn_man_page}.gz")
install(FILES "${_tarn_man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# bash-completion loads completions on demand from this folder.
install(FILES "${PROJECT_SOURCE_DIR}/completion/tarn-info"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")

# Debian architecture of the machine the binary runs on, not of the build
# machine. 32-bit ARM splits by floating point calling convention.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _tarn_processor)
if(_tarn_processor MATCHES "^(x86_64|amd64)$")
  set(_tarn_deb_arch amd64)
elseif(_tarn_processor MATCHES "^(aarch64|arm64)")
  set(_tarn_deb_arch arm64)
elseif(_tarn_processor MATCHES "^arm")
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("
    #ifndef __ARM_PCS_VFP
    #error soft-float calling convention
    #endif
    int main() {}" TARN_ARM_HARD_FLOAT)
  if(TARN_ARM_HARD_FLOAT)
    set(_tarn_deb_arch armhf)
  else()
    set(_tarn_deb_arch armel)
  endif()
elseif(_tarn_processor MATCHES "^i[3-6]86$")
  set(_tarn_deb_arch i386)
else()
  set(_tarn_deb_arch "${_tarn_processor}")
endif()
set(TARN_DEB_ARCHITECTURE "${_tarn_deb_arch}" CACHE STRING "Debian architecture of the package")

set(TARN_PACKAGE_MAINTAINER "tarn-info developers <tarn-info@example.org>" CACHE STRING
  "Maintainer field of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn-info)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tarn-info reads the identity of a board built on an NXP i.MX chip (CPU id,\n"
  "register id, hardware variant, serial number and MAC address) from the\n"
  "OCOTP fuse bank's nvmem file and prints it as key: value lines, bare\n"
  "values or JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${TARN_DEB_ARCHITECTURE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The static binary needs nothing; a dynamic one needs whatever the libraries
# it links against are packaged as on the build machine.
if(TARN_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Time stamps inside the package: SOURCE_DATE_EPOCH as cpack finds it, else
# the one worked out at configure time.
set(_tarn_cpack_options "${PROJECT_BINARY_DIR}/TarnCPackOptions.cmake")
file(WRITE "${_tarn_cpack_options}"
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} \"${TARN_SOURCE_DATE_EPOCH}\")\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE "${_tarn_cpack_options}")

include(CPack)
