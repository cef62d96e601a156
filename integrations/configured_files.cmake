# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The integration files that name the private script folder (the units'
# ExecStart, the scripts' shared rule file) are made when installing, since
# only then is the prefix known: a package build installs with its own, and
# `cmake --install` may be given another.
#
# Included by CMakeLists.txt for tarn_prefix_problem, and at install time with
# _tarn_source, _tarn_name, _tarn_destination, _tarn_permissions,
# _tarn_binary_dir and the GNUInstallDirs folders _tarn_bindir, _tarn_sysconfdir
# and _tarn_localstatedir (as configured: relative, or absolute) set, to
# install one file. _tarn_destination is absolute, relative to the prefix, or
# SYSCONF/... or LOCALSTATE/... for a folder below the system configuration
# or variable data folder; _tarn_link, when set, makes the file a symbolic
# link to _tarn_link instead.

# tarn_prefix_problem(PREFIX OUT): sets OUT to why PREFIX cannot be written
# into the files, or to nothing. The scripts name the folder in single quotes
# and the units in double quotes, where systemd also reads \, $ and % (its
# escapes, variables and specifiers): so those, quotes and control characters
# are refused rather than escaped.
function(tarn_prefix_problem prefix out)
  string(ASCII 1 _first)
  string(ASCII 31 _last)
  string(ASCII 127 _delete)
  if(prefix MATCHES "[\"'`$%\\\\${_first}-${_last}${_delete}]")
    set(${out} "the install prefix \"${prefix}\" holds a character that the scripts and systemd units cannot quote (one of \" ' ` $ % \\ or a control character)" PARENT_SCOPE)
  elseif(NOT IS_ABSOLUTE "${prefix}")
    set(${out} "the install prefix \"${prefix}\" is not an absolute path" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# tarn_install_folder(PREFIX DIR OUT): the absolute folder GNUInstallDirs
# makes of its DIR (CMAKE_INSTALL_SYSCONFDIR and so on) for PREFIX, worked out
# when installing, since `cmake --install --prefix` may change the prefix
# then: an absolute DIR as it is; below / and /usr the system's own folders
# (/etc, /var); else below PREFIX. Unlike GNUInstallDirs, /opt/NAME keeps
# them below itself, so `cmake --install --prefix /opt/NAME` writes nothing
# outside it.
function(tarn_install_folder prefix dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  elseif(prefix STREQUAL "/" OR prefix STREQUAL "/usr")
    set(${out} "/${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED _tarn_source)
  set(_tarn_prefix "${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "(.)/+$" "\\1" _tarn_prefix "${_tarn_prefix}")
  tarn_prefix_problem("${_tarn_prefix}" _tarn_problem)
  if(_tarn_problem)
    message(FATAL_ERROR "tarn-info integrations: ${_tarn_problem}")
  endif()
  if(_tarn_prefix STREQUAL "/")
    set(_tarn_below "")
  else()
    set(_tarn_below "${_tarn_prefix}")
  endif()
  tarn_install_folder("${_tarn_prefix}" "${_tarn_sysconfdir}" _tarn_full_sysconfdir)
  tarn_install_folder("${_tarn_prefix}" "${_tarn_localstatedir}" _tarn_full_localstatedir)
  if(IS_ABSOLUTE "${_tarn_bindir}")
    set(_tarn_full_bindir "${_tarn_bindir}")
  else()
    set(_tarn_full_bindir "${_tarn_below}/${_tarn_bindir}")
  endif()
  if(_tarn_destination MATCHES "^SYSCONF(/.*)?$")
    set(_tarn_destination "${_tarn_full_sysconfdir}${CMAKE_MATCH_1}")
  elseif(_tarn_destination MATCHES "^LOCALSTATE(/.*)?$")
    set(_tarn_destination "${_tarn_full_localstatedir}${CMAKE_MATCH_1}")
  elseif(NOT IS_ABSOLUTE "${_tarn_destination}")
    set(_tarn_destination "${_tarn_below}/${_tarn_destination}")
  endif()
  # What the configured files name.
  set(TARN_LIBEXEC_DIR "${_tarn_below}/lib/tarn-info")
  set(TARN_BINARY "${_tarn_full_bindir}/tarn-info")
  set(TARN_UDEV_RULES_DIR "${_tarn_below}/lib/udev/rules.d")
  set(TARN_SETTINGS_FILE "${_tarn_full_sysconfdir}/default/tarn-info")
  # The build's settings (build_settings.cmake), as CMakeLists.txt had them.
  set(TARN_BOARD_NAME "${_tarn_board_name}")
  set(TARN_OMIT_FIELDS "${_tarn_omit_fields}")
  include("${CMAKE_CURRENT_LIST_DIR}/build_settings.cmake")
  tarn_build_settings_lines(TARN_BUILD_SETTINGS)
  if(_tarn_textfile_dir MATCHES "^LOCALSTATE(/.*)?$")
    set(TARN_TEXTFILE_DIR "${_tarn_full_localstatedir}${CMAKE_MATCH_1}")
  else()
    set(TARN_TEXTFILE_DIR "${_tarn_textfile_dir}")
  endif()
  foreach(_tarn_path IN ITEMS "${TARN_BINARY}" "${TARN_SETTINGS_FILE}" "${TARN_TEXTFILE_DIR}" "${_tarn_destination}")
    tarn_prefix_problem("${_tarn_path}" _tarn_problem)
    if(_tarn_problem)
      message(FATAL_ERROR "tarn-info integrations: ${_tarn_problem}")
    endif()
  endforeach()
  if(DEFINED _tarn_link)
    set(_tarn_at "$ENV{DESTDIR}${_tarn_destination}/${_tarn_name}")
    message(STATUS "Installing: ${_tarn_at} -> ${_tarn_link}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${_tarn_destination}")
    file(CREATE_LINK "${_tarn_link}" "${_tarn_at}" SYMBOLIC)
  else()
    configure_file("${_tarn_source}" "${_tarn_binary_dir}/configured/${_tarn_name}" @ONLY)
    file(INSTALL "${_tarn_binary_dir}/configured/${_tarn_name}"
      DESTINATION "${_tarn_destination}" FILE_PERMISSIONS ${_tarn_permissions})
  endif()
endif()
