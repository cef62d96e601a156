# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# The settings an image's build gives the integrations (TARN_BOARD_NAME,
# TARN_OMIT_FIELDS, TARN_TEXTFILE_DIR, TARN_SITE_KEY), checked when
# configuring, so that a wrong value stops the image's build rather than a
# board at run time, and written into the settings file when installing.
# Included by CMakeLists.txt, and by configured_files.cmake at install time.

set(_tarn_fields cpu_id reg_id hw_variant serial_num mac_addr)

# tarn_build_settings_problem(OUT): OUT is why one of the settings cannot
# be used (the same rules as the scripts apply when they read the file), or
# nothing.
function(tarn_build_settings_problem out)
  set(${out} "" PARENT_SCOPE)
  string(LENGTH "${TARN_BOARD_NAME}" _length)
  if(NOT TARN_BOARD_NAME STREQUAL "" AND (NOT TARN_BOARD_NAME MATCHES "^[A-Za-z0-9._-]+$" OR _length GREATER 255))
    set(${out} "TARN_BOARD_NAME \"${TARN_BOARD_NAME}\" is not one word of letters, digits, \".\", \"-\" and \"_\" of at most 255 characters" PARENT_SCOPE)
    return()
  endif()
  if(NOT TARN_OMIT_FIELDS MATCHES "^[a-z_ ]*$")
    set(${out} "TARN_OMIT_FIELDS \"${TARN_OMIT_FIELDS}\" is not a space-separated list of field names (${_tarn_fields})" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE " " ";" _omitted "${TARN_OMIT_FIELDS}")
  foreach(_field IN LISTS _omitted)
    if(NOT _field STREQUAL "" AND NOT _field IN_LIST _tarn_fields)
      set(${out} "TARN_OMIT_FIELDS names \"${_field}\", which is not one of ${_tarn_fields}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  foreach(_setting TARN_TEXTFILE_DIR TARN_SITE_KEY)
    set(_path "${${_setting}}")
    string(REGEX REPLACE "^LOCALSTATE(/|$)" "/var/" _checked "${_path}")
    if(_setting STREQUAL "TARN_SITE_KEY" AND _path STREQUAL "")
      continue()
    endif()
    tarn_prefix_problem("${_checked}" _problem)
    if(_problem OR _path MATCHES "(^|/)[.][.]?(/|$)")
      set(${out} "${_setting} \"${_path}\" is not an absolute path the scripts can quote (no \" ' ` $ % \\, control characters, . or ..)" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# tarn_build_settings_lines(OUT): the lines the settings file ends with: the
# values given, under one comment saying where they come from; nothing when
# none was given. The text follows the file's last line without its line
# end, so that nothing changes in the file when it is empty.
function(tarn_build_settings_lines out)
  set(_lines "")
  if(NOT TARN_BOARD_NAME STREQUAL "")
    string(APPEND _lines "TARN_BOARD_NAME=${TARN_BOARD_NAME}\n")
  endif()
  string(REGEX REPLACE "  +" " " _omitted "${TARN_OMIT_FIELDS}")
  string(STRIP "${_omitted}" _omitted)
  if(NOT _omitted STREQUAL "")
    string(APPEND _lines "TARN_OMIT_FIELDS=\"${_omitted}\"\n")
  endif()
  if(NOT _lines STREQUAL "")
    string(REGEX REPLACE "\n$" "" _lines "${_lines}")
    set(_lines "\n\n# Set by the image's build (the recipe's or package's switches); a line\n# below these one of the same name wins.\n${_lines}")
  endif()
  set(${out} "${_lines}" PARENT_SCOPE)
endfunction()
