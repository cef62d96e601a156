# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Build step: works out the Built-Using field of a statically linked binary
# from its link map, that is from the files the linker really took (archive
# members and start-up objects), and the build machine's dpkg database.
#
#   cmake -DMAP=tarn-info.map -DOUTPUT=built-using [-DPACKAGES=linked-packages]
#         -P built_using.cmake
#
# PACKAGES, if given, gets one line per package the linked files came from,
# "package<TAB>source (= version)", for static_notices.cmake.
#
# A file of a native package (libc6-dev) counts as its source package
# (glibc). A cross package (libc6-dev-armhf-cross) is a repackaging, built
# from cross-toolchain-base; the code in it comes from the source package of
# its native twin, whose version the cross package records in its own
# Built-Using field. Files no package owns (the project's own objects) do not
# count.
cmake_minimum_required(VERSION 3.20)

foreach(_var MAP OUTPUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "built_using.cmake: ${_var} is not set")
  endif()
endforeach()

find_program(_dpkg_query dpkg-query)
if(NOT _dpkg_query)
  message(WARNING "built_using.cmake: no dpkg-query, so the package gets no Built-Using field")
  file(WRITE "${OUTPUT}" "")
  if(DEFINED PACKAGES)
    file(WRITE "${PACKAGES}" "")
  endif()
  return()
endif()

file(STRINGS "${MAP}" _lines)
set(_files "")
foreach(_line IN LISTS _lines)
  # "path/libc.a(printf.o)" opens each entry of the list of archive members
  # the link pulled in; "LOAD path.o" names every object given to the linker.
  if(_line MATCHES "^(/[^( ]+\\.a)\\(" OR _line MATCHES "^LOAD (/[^ ]+\\.o)$")
    # CMAKE_MATCH_1 holds only the last test's result; take the path again.
    string(REGEX REPLACE "^(LOAD )?(/[^( ]+).*" "\\2" _path "${_line}")
    file(REAL_PATH "${_path}" _file)
    list(APPEND _files "${_file}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _files)
if(NOT _files)
  message(FATAL_ERROR "${MAP}: no archive member or object from outside the build")
endif()

execute_process(COMMAND "${_dpkg_query}" -S ${_files}
  OUTPUT_VARIABLE _owners ERROR_VARIABLE _unowned RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(WARNING "built_using.cmake: linked files no package owns:\n${_unowned}")
endif()
string(REGEX MATCHALL "(^|\n)[^:, \n]+(:[a-z0-9]+)?: /" _owner_lines "${_owners}")
set(_packages "")
foreach(_owner IN LISTS _owner_lines)
  string(REGEX REPLACE "^\n?([^:, ]+).*" "\\1" _package "${_owner}")
  list(APPEND _packages "${_package}")
endforeach()
list(REMOVE_DUPLICATES _packages)

# Name of the source package a binary package is built from.
function(_tarn_source_of out package)
  execute_process(COMMAND "${_dpkg_query}" -W "-f=\${source:Package}\\n" "${package}"
    OUTPUT_VARIABLE _source RESULT_VARIABLE _status ERROR_QUIET)
  if(_status EQUAL 0 AND _source MATCHES "^([^\n]+)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    return()
  endif()
  # Not installed: the archive's package lists know it.
  execute_process(COMMAND apt-cache show --no-all-versions "${package}"
    OUTPUT_VARIABLE _record RESULT_VARIABLE _status ERROR_QUIET)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "built_using.cmake: neither dpkg nor apt knows ${package}")
  endif()
  if(_record MATCHES "\nSource: ([^ \n]+)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "${package}" PARENT_SCOPE)
  endif()
endfunction()

set(_entries "")
set(_package_lines "")
foreach(_package IN LISTS _packages)
  execute_process(
    COMMAND "${_dpkg_query}" -W "-f=\${source:Package}\\t\${source:Version}\\t\${Built-Using}\\n" "${_package}"
    OUTPUT_VARIABLE _record OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n.*" "" _record "${_record}")
  string(REPLACE "\t" ";" _record "${_record}")
  list(GET _record 0 _source)
  list(GET _record 1 _version)
  if(_package MATCHES "^(.+)-[a-z0-9]+-cross$")
    _tarn_source_of(_native_source "${CMAKE_MATCH_1}")
    list(LENGTH _record _fields)
    set(_built_using "")
    if(_fields GREATER 2)
      list(GET _record 2 _built_using)
    endif()
    if(NOT _built_using MATCHES "(^|, *)${_native_source} \\(= ([^)]+)\\)")
      message(FATAL_ERROR "built_using.cmake: ${_package} does not say which ${_native_source} it holds (Built-Using: ${_built_using})")
    endif()
    set(_entry "${_native_source} (= ${CMAKE_MATCH_2})")
  else()
    set(_entry "${_source} (= ${_version})")
  endif()
  list(APPEND _entries "${_entry}")
  string(APPEND _package_lines "${_package}\t${_entry}\n")
endforeach()
if(DEFINED PACKAGES)
  file(WRITE "${PACKAGES}" "${_package_lines}")
endif()
list(REMOVE_DUPLICATES _entries)
list(SORT _entries)
list(JOIN _entries ", " _field)
file(WRITE "${OUTPUT}" "${_field}")
