# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# What `cmake --install` puts beside the binary, and the Debian package CPack
# makes of it (`cpack` in the build folder, after the build).
#
# A plain installation (distributions' build systems, `cmake --install`) gets
# the binary, the manual page, the bash, zsh and fish completions and the
# sample fuse image. The files only a
# Debian package wants (copyright, changelog, README, lintian overrides) are
# in the install component "debian", left out of a plain installation and
# added by CPack.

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

# The Debian changelog, made from CHANGELOG.md.
set(_tarn_changelog "${_tarn_packaging_dir}/changelog")
add_custom_command(
  OUTPUT "${_tarn_changelog}"
  COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md"
    "-DOUTPUT=${_tarn_changelog}" "-DPACKAGE=tarn-info" "-DVERSION=${TARN_VERSION}"
    "-DMAINTAINER=${TARN_PACKAGE_MAINTAINER}" "-DEPOCH=${TARN_SOURCE_DATE_EPOCH}"
    -P "${_tarn_scripts}/debian_changelog.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${_tarn_scripts}/debian_changelog.cmake"
  COMMENT "Writing the Debian changelog"
  VERBATIM)

# Compressed the way man-db and Debian policy expect them. gzip -n leaves the
# name and time stamp out of the header, so the bytes depend on the text only.
# Only the compressed files need gzip, so a build that installs no manual page
# (Buildroot drops them anyway) configures without it.
if(TARN_INSTALL_MAN_PAGE)
  find_program(TARN_GZIP gzip REQUIRED)
  foreach(_tarn_plain IN ITEMS "${_tarn_man_page}" "${_tarn_changelog}")
    add_custom_command(
      OUTPUT "${_tarn_plain}.gz"
      COMMAND "${TARN_GZIP}" -9 -n -k -f "${_tarn_plain}"
      DEPENDS "${_tarn_plain}"
      VERBATIM)
    list(APPEND _tarn_doc_outputs "${_tarn_plain}.gz")
  endforeach()
  install(FILES "${_tarn_man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${_tarn_changelog}.gz"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tarn-info" COMPONENT debian EXCLUDE_FROM_ALL)
else()
  message(STATUS "No manual page: packages made with cpack lack it and the changelog")
endif()

# The copyright file, in Debian's machine-readable format, with the licence
# texts of LICENSES/.
set(_tarn_copyright "${_tarn_packaging_dir}/copyright")
add_custom_command(
  OUTPUT "${_tarn_copyright}"
  COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${_tarn_scripts}/debian/copyright.in"
    "-DLICENSES=${PROJECT_SOURCE_DIR}/LICENSES" "-DOUTPUT=${_tarn_copyright}"
    -P "${_tarn_scripts}/debian_copyright.cmake"
  DEPENDS "${_tarn_scripts}/debian/copyright.in" "${_tarn_scripts}/debian_copyright.cmake"
    "${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt" "${PROJECT_SOURCE_DIR}/LICENSES/Unicode-DFS-2015.txt"
  COMMENT "Writing the Debian copyright file"
  VERBATIM)
list(APPEND _tarn_doc_outputs "${_tarn_copyright}")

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

install(FILES "${_tarn_copyright}" "${_tarn_readme}"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tarn-info" COMPONENT debian EXCLUDE_FROM_ALL)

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
  # The Debian package leaves them out (component static-notices): there the
  # copyright files of libc6 and libstdc++6 hold them.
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
  install(FILES "${_tarn_scripts}/debian/lintian-overrides"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME tarn-info
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# File checks only: they run on the build machine in cross builds as well.
if(BUILD_TESTING)
  add_test(NAME recipes_agree_with_tree
    COMMAND sh "${_tarn_scripts}/recipes_test.sh" "${PROJECT_SOURCE_DIR}")
  add_test(NAME debian_changelog_generator
    COMMAND sh "${_tarn_scripts}/debian_changelog_test.sh" "${PROJECT_SOURCE_DIR}" "${CMAKE_COMMAND}")
  # Installs this build's components into temporary folders.
  add_test(NAME install_components
    COMMAND sh "${_tarn_scripts}/components_test.sh" "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
  set_tests_properties(install_components PROPERTIES LABELS unit)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarn-info)
set(CPACK_PACKAGE_VERSION "${TARN_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "board identity reader for NXP i.MX OCOTP fuses")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tarn-info reads the identity of a board built on an NXP i.MX chip (CPU id,\n"
  "register id, hardware variant, serial number and MAC address) from the\n"
  "OCOTP fuse bank's nvmem file and prints it as key: value lines, bare\n"
  "values or JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package holding the plain installation and the Debian files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
list(REMOVE_ITEM CPACK_COMPONENTS_ALL static-notices)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME tarn-info)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${TARN_DEB_ARCHITECTURE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARN_PACKAGE_MAINTAINER}")
if(TARN_PACKAGE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARN_PACKAGE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The static binary needs nothing; a dynamic one needs whatever the libraries
# it links against are packaged as on the build machine.
if(TARN_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Files under /etc that other parts of the tree install, each added with
# set_property(GLOBAL APPEND PROPERTY TARN_DEB_CONFFILES /etc/...), become the
# package's conffiles, so that dpkg keeps a board's own edits on upgrade.
get_property(_tarn_conffiles GLOBAL PROPERTY TARN_DEB_CONFFILES)
if(_tarn_conffiles)
  list(REMOVE_DUPLICATES _tarn_conffiles)
  list(SORT _tarn_conffiles)
  foreach(_tarn_conffile IN LISTS _tarn_conffiles)
    if(NOT _tarn_conffile MATCHES "^/etc/")
      message(FATAL_ERROR "TARN_DEB_CONFFILES: '${_tarn_conffile}' is not an absolute path below /etc")
    endif()
  endforeach()
  list(JOIN _tarn_conffiles "\n" _tarn_conffile_lines)
  file(WRITE "${_tarn_packaging_dir}/conffiles" "${_tarn_conffile_lines}\n")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_tarn_packaging_dir}/conffiles")
else()
  file(REMOVE "${_tarn_packaging_dir}/conffiles")
endif()

# A package that ships an initramfs-tools hook asks dpkg to make the
# initramfs again, as Debian's packages with hooks do; without it the hook
# would reach the initramfs only when something else rebuilt it.
if(TARN_INITRAMFS_TOOLS)
  file(WRITE "${_tarn_packaging_dir}/triggers" "activate-noawait update-initramfs\n")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_tarn_packaging_dir}/triggers")
else()
  file(REMOVE "${_tarn_packaging_dir}/triggers")
endif()

# The systemd units the tree installs, each added with set_property(GLOBAL
# APPEND PROPERTY TARN_DEB_SYSTEMD_UNITS NAME.service), get the maintainer
# scripts that Debian's packages have for units shipped disabled: reload and
# restart on upgrade, stop on removal, their enablement links removed on
# purge (packaging/debian/postinst.in and the others say how).
get_property(_tarn_units GLOBAL PROPERTY TARN_DEB_SYSTEMD_UNITS)
foreach(_tarn_script IN ITEMS postinst prerm postrm)
  if(_tarn_units)
    list(SORT _tarn_units)
    list(JOIN _tarn_units " " TARN_SYSTEMD_UNITS)
    configure_file("${_tarn_scripts}/debian/${_tarn_script}.in" "${_tarn_packaging_dir}/${_tarn_script}" @ONLY)
    list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_tarn_packaging_dir}/${_tarn_script}")
  else()
    file(REMOVE "${_tarn_packaging_dir}/${_tarn_script}")
  endif()
endforeach()

# Read by cpack when it starts, after the build. Time stamps inside the
# package: SOURCE_DATE_EPOCH as cpack finds it, else the one worked out at
# configure time. Bugs and Built-Using: CPack's DEB generator has no variable
# for them, so each goes in on a line of its own after the Source field.
set(_tarn_cpack_options "${PROJECT_BINARY_DIR}/TarnCPackOptions.cmake")
file(WRITE "${_tarn_cpack_options}"
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} \"${TARN_SOURCE_DATE_EPOCH}\")\n"
  "endif()\n"
  "set(CPACK_DEBIAN_PACKAGE_SOURCE \"tarn-info\\nBugs: ${TARN_PACKAGE_BUGS}\")\n")
if(TARN_STATIC)
  file(APPEND "${_tarn_cpack_options}"
    "file(READ \"${_tarn_built_using}\" _built_using)\n"
    "if(NOT _built_using MATCHES \"^[^\\n]+$\")\n"
    "  message(FATAL_ERROR \"${_tarn_built_using}: no Built-Using for the static binary (see the build's warnings)\")\n"
    "endif()\n"
    "string(APPEND CPACK_DEBIAN_PACKAGE_SOURCE \"\\nBuilt-Using: \${_built_using}\")\n")
endif()
set(CPACK_PROJECT_CONFIG_FILE "${_tarn_cpack_options}")

include(CPack)
