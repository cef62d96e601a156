# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What `cmake --install` puts beside the binary, and what the Debian
# packages (debian/, built with dpkg-buildpackage) take from the build.
#
# A plain installation (distributions' build systems, `cmake --install`) gets
# the binary, the manual page, the bash, zsh and fish completions and the
# sample fuse image, in the install component `board`. The package's README
# is made here too; debian/rules installs it, and debhelper makes the
# package's copyright file, changelog, conffiles and maintainer scripts.

set(_tarn_packaging_dir "${PROJECT_BINARY_DIR}/packaging")
set(_tarn_scripts "${PROJECT_SOURCE_DIR}/packaging")
file(MAKE_DIRECTORY "${_tarn_packaging_dir}")

set(TARN_PACKAGE_MAINTAINER "tarn-info developers <tarn-info@example.org>" CACHE STRING
  "Maintainer field of the package and signature of its changelog, as 'Name <address>' (the default is a placeholder)")
set(TARN_PACKAGE_HOMEPAGE "https://tarn-info.example.org/" CACHE STRING
  "Homepage field of the package and the manual page's home page (the default is a placeholder; empty: no such field)")
set(TARN_PACKAGE_BUGS "mailto:bugs@tarn-info.example.org" CACHE STRING
  "Bugs field of the package, a mailto: or https: URI, also in the manual page's REPORTING BUGS (the default is a placeholder)")
if(NOT TARN_PACKAGE_BUGS MATCHES "^(mailto:[^@ ]+@[^@ ]+|https?://[^ ]+)$")
  message(FATAL_ERROR "TARN_PACKAGE_BUGS '${TARN_PACKAGE_BUGS}' is neither mailto:ADDRESS nor an http(s) URI")
endif()
option(TARN_INSTALL_MAN_PAGE "Install the manual page, compressed with gzip" ON)

# The manual page carries the build's version and the date of the sources in
# its .TH line, and the bug address and home page in REPORTING BUGS; the page
# in docs/ holds placeholders for them. Written on every
# build (it takes no time), so that the lint test always has it.
set(_tarn_man_page "${PROJECT_BINARY_DIR}/man/tarn-info.1")
add_custom_command(
  OUTPUT "${_tarn_man_page}"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}/docs/tarn-info.1"
    "-DOUTPUT=${_tarn_man_page}" "-DVERSION=${TARN_VERSION}" "-DEPOCH=${TARN_SOURCE_DATE_EPOCH}"
    "-DBUGS=${TARN_PACKAGE_BUGS}" "-DHOMEPAGE=${TARN_PACKAGE_HOMEPAGE}"
    -P "${_tarn_scripts}/man_page.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/tarn-info.1" "${_tarn_scripts}/man_page.cmake"
  COMMENT "Writing the manual page"
  VERBATIM)
set(_tarn_doc_outputs "${_tarn_man_page}")

# Compressed the way man-db and Debian policy expect them. gzip -n leaves the
# name and time stamp out of the header, so the bytes depend on the text only.
# Only the compressed files need gzip, so a build that installs no manual page
# (Buildroot drops them anyway) configures without it.
if(TARN_INSTALL_MAN_PAGE)
  find_program(TARN_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT "${_tarn_man_page}.gz"
    COMMAND "${TARN_GZIP}" -9 -n -k -f "${_tarn_man_page}"
    DEPENDS "${_tarn_man_page}"
    VERBATIM)
  list(APPEND _tarn_doc_outputs "${_tarn_man_page}.gz")
  install(FILES "${_tarn_man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  message(STATUS "No manual page")
endif()

# The copyright file, in Debian's machine-readable format, with the licence
# texts of LICENSES/: the package's, and the static build's notices name it.
set(_tarn_copyright "${PROJECT_SOURCE_DIR}/debian/copyright")

# The package's README: README.md's introduction and Use section around a
# part about the package itself; the rest of README.md is about the tree.
set(_tarn_readme "${_tarn_packaging_dir}/README.md")
add_custom_command(
  OUTPUT "${_tarn_readme}"
  COMMAND "${CMAKE_COMMAND}" "-DREADME=${PROJECT_SOURCE_DIR}/README.md"
    "-DPACKAGE_PART=${_tarn_scripts}/debian/README.package.md" "-DOUTPUT=${_tarn_readme}"
    -P "${_tarn_scripts}/package_readme.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/README.md" "${_tarn_scripts}/debian/README.package.md"
    "${_tarn_scripts}/package_readme.cmake"
  COMMENT "Writing the package's README"
  VERBATIM)
list(APPEND _tarn_doc_outputs "${_tarn_readme}")
add_custom_target(tarn_docs ALL DEPENDS ${_tarn_doc_outputs})

# The sample root file system, which the README's and the integrations'
# examples read (ROOTFS_BASE=examples/rootfs in the documentation folder).
install(FILES "${PROJECT_SOURCE_DIR}/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0/nvmem"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples/rootfs/sys/bus/nvmem/devices/imx-ocotp0")

# bash-completion loads completions on demand from this folder; zsh and fish
# read these two below /usr/share on Debian (with another prefix, such as
# /usr/local, add the folders to zsh's fpath and fish's fish_complete_path).
install(FILES "${PROJECT_SOURCE_DIR}/completion/tarn-info"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
install(FILES "${PROJECT_SOURCE_DIR}/completion/_tarn-info"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
install(FILES "${PROJECT_SOURCE_DIR}/completion/tarn-info.fish"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")

# Stripping (`cmake --install --strip`, and CPack) also drops the compilers'
# version notes in .comment, which say nothing about the program: `strip`
# alone keeps them. Yocto and Debian's dh_strip remove them the same way.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    set(_binary \"${CMAKE_INSTALL_BINDIR}/tarn-info\")
    if(NOT IS_ABSOLUTE \"\${_binary}\")
      set(_binary \"\${CMAKE_INSTALL_PREFIX}/\${_binary}\")
    endif()
    execute_process(
      COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\$ENV{DESTDIR}\${_binary}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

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

# A copied binary says what it is: an ELF package note (.note.package, read by
# `readelf --notes` and systemd-coredump) with the name, the project version
# and the Debian architecture. GNU ld has --package-metadata from 2.39 (lld
# from 15); older linkers reject it, and then the binary goes without. The
# JSON holds commas, so it reaches the linker through -Xlinker, not -Wl.
set(_tarn_package_note
  "{\"name\":\"tarn-info\",\"version\":\"${TARN_VERSION}\",\"architecture\":\"${TARN_DEB_ARCHITECTURE}\"}")
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LINK_OPTIONS "SHELL:-Xlinker '--package-metadata=${_tarn_package_note}'")
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("int main() {}" TARN_LINKER_PACKAGE_METADATA)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)
if(TARN_LINKER_PACKAGE_METADATA)
  target_link_options(tarn-info PRIVATE "SHELL:-Xlinker '--package-metadata=${_tarn_package_note}'")
  message(STATUS "ELF package note: ${_tarn_package_note}")
else()
  message(STATUS "ELF package note: none, the linker has no --package-metadata")
endif()

# The static binary carries the C library and the C++ runtime inside it. Debian
# names the sources of such code in Built-Using (policy 7.8), worked out after
# each link from the link map. The choice of a static binary is explained in
# the lintian override that goes with it.
set(_tarn_built_using "${_tarn_packaging_dir}/built-using")
if(TARN_STATIC)
  set(_tarn_map "${_tarn_packaging_dir}/tarn-info.map")
  target_link_options(tarn-info PRIVATE "LINKER:-Map=${_tarn_map}")
  # The boot path's program links the same libraries; its map lets the
  # Debian build check where they came from too.
  if(TARGET tarn-info-boot)
    target_link_options(tarn-info-boot PRIVATE "LINKER:-Map=${_tarn_packaging_dir}/init.map")
  endif()
  set(_tarn_linked_packages "${_tarn_packaging_dir}/linked-packages")
  add_custom_command(
    OUTPUT "${_tarn_built_using}" "${_tarn_linked_packages}"
    COMMAND "${CMAKE_COMMAND}" "-DMAP=${_tarn_map}" "-DOUTPUT=${_tarn_built_using}"
      "-DPACKAGES=${_tarn_linked_packages}" -P "${_tarn_scripts}/built_using.cmake"
    DEPENDS tarn-info "${_tarn_scripts}/built_using.cmake"
    COMMENT "Working out Built-Using from the link map"
    VERBATIM)
  # The notices of the libraries inside the binary, for wherever the binary
  # goes without its package (a plain `cmake --install` into a stage, then
  # copied onto a board): installed beside it, in DATADIR/licenses/tarn-info.
  # The Debian package holds them too: unpacked with dpkg-deb -x into a root
  # that is not Debian's, the binary has no libc6 whose copyright file the
  # package's own could defer to.
  set(_tarn_notices "${_tarn_packaging_dir}/notices")
  add_custom_command(
    OUTPUT "${_tarn_notices}/NOTICE"
    COMMAND "${CMAKE_COMMAND}" "-DPACKAGES=${_tarn_linked_packages}" "-DCOPYRIGHT=${_tarn_copyright}"
      "-DOUTPUT_DIR=${_tarn_notices}" "-DVERSION=${PROJECT_VERSION}" "-DARCH=${TARN_DEB_ARCHITECTURE}"
      -P "${_tarn_scripts}/static_notices.cmake"
    DEPENDS "${_tarn_linked_packages}" "${_tarn_copyright}" "${_tarn_scripts}/static_notices.cmake"
    COMMENT "Collecting the licence notices of the static binary"
    VERBATIM)
  add_custom_target(tarn_built_using ALL DEPENDS "${_tarn_built_using}" "${_tarn_notices}/NOTICE")
  install(DIRECTORY "${_tarn_notices}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/licenses/tarn-info"
    COMPONENT static-notices)
endif()

# File checks only: they run on the build machine in cross builds as well.
if(BUILD_TESTING)
  tarn_add_script_test(NAME recipes_agree_with_tree LABELS unit
    COMMAND sh "${_tarn_scripts}/recipes_test.sh" "${PROJECT_SOURCE_DIR}")
  tarn_add_script_test(NAME debian_changelog_generator LABELS unit
    COMMAND sh "${_tarn_scripts}/debian_changelog_test.sh" "${PROJECT_SOURCE_DIR}" "${CMAKE_COMMAND}")
  # Installs this build's components into temporary folders.
  add_test(NAME install_components
    COMMAND sh "${_tarn_scripts}/components_test.sh" "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
  set_tests_properties(install_components PROPERTIES LABELS unit)
endif()
