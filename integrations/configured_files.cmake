# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The integration files that name the private script folder (the units'
# ExecStart, the scripts' shared rule file) are made when installing, since
# only then is the prefix known: cpack installs with its own prefix, and
# `cmake --install` may be given another.
#
# Included by CMakeLists.txt for tarn_prefix_problem, and at install time with
# _tarn_source, _tarn_name, _tarn_destination (absolute, or relative to the
# prefix), _tarn_permissions and _tarn_binary_dir set, to install one file.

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

if(DEFINED _tarn_source)
  set(_tarn_prefix "${CMAKE_INSTALL_PREFIX}")
  tarn_prefix_problem("${_tarn_prefix}" _tarn_problem)
  if(_tarn_problem)
    message(FATAL_ERROR "tarn-info integrations: ${_tarn_problem}")
  endif()
  if(NOT IS_ABSOLUTE "${_tarn_destination}")
    set(_tarn_destination "${_tarn_prefix}/${_tarn_destination}")
  endif()
  set(TARN_LIBEXEC_DIR "${_tarn_prefix}/lib/tarn-info")
  set(TARN_BIN_DIR "${_tarn_prefix}/bin")
  configure_file("${_tarn_source}" "${_tarn_binary_dir}/configured/${_tarn_name}" @ONLY)
  file(INSTALL "${_tarn_binary_dir}/configured/${_tarn_name}"
    DESTINATION "${_tarn_destination}" FILE_PERMISSIONS ${_tarn_permissions})
endif()
