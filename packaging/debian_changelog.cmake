# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Build step: turns CHANGELOG.md into the Debian changelog of the package, so
# the list of changes is kept in one place.
#
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=tarn-info
#         -DVERSION=0.1.0 -DMAINTAINER="Name <address>" -DEPOCH=1700000000
#         -P debian_changelog.cmake
#
# What it reads: "## Unreleased", "## 1.2.0 - 2027-01-31" or
# "## [1.2.0] - 2027-01-31" start a release; "### Added" and the like start a
# group; "- " starts an item, continued by indented lines; link definitions
# ("[1.2.0]: https://...") are left out. The Unreleased changes are those of
# VERSION, dated EPOCH and marked UNRELEASED, as dch does; released ones
# carry their own version and date. A VERSION with "~" or "+" is a build
# between releases: its entry is the Unreleased section, even an empty one,
# or one of its own above the last release.
cmake_minimum_required(VERSION 3.20)

foreach(_var CHANGELOG OUTPUT PACKAGE VERSION MAINTAINER EPOCH)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "debian_changelog.cmake: ${_var} is not set")
  endif()
endforeach()

set(_width 79)

# Appends TEXT to the variable OUT, folded at _width, the first line starting
# with FIRST and the others with REST.
function(_tarn_fold out text first rest)
  string(REGEX MATCHALL "[^ ]+" _words "${text}")
  set(_result "${${out}}")
  set(_line "${first}")
  set(_empty TRUE)
  foreach(_word IN LISTS _words)
    string(LENGTH "${_line} ${_word}" _length)
    if(_empty)
      string(APPEND _line "${_word}")
      set(_empty FALSE)
    elseif(_length GREATER _width)
      string(APPEND _result "${_line}\n")
      set(_line "${rest}${_word}")
    else()
      string(APPEND _line " ${_word}")
    endif()
  endforeach()
  string(APPEND _result "${_line}\n")
  set(${out} "${_result}" PARENT_SCOPE)
endfunction()

# The RFC 5322 date of midnight UTC on YEAR-MONTH-DAY.
function(_tarn_rfc_date out year month day)
  set(_names Sun Mon Tue Wed Thu Fri Sat)
  set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR _index "${month} - 1")
  list(GET _offsets ${_index} _offset)
  list(GET _months ${_index} _month_name)
  set(_y ${year})
  if(month LESS 3)
    math(EXPR _y "${_y} - 1")
  endif()
  math(EXPR _weekday "(${_y} + ${_y} / 4 - ${_y} / 100 + ${_y} / 400 + ${_offset} + ${day}) % 7")
  list(GET _names ${_weekday} _weekday_name)
  set(${out} "${_weekday_name}, ${day} ${_month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Releases in file order: for each, its version, distribution, date and the
# lines of its body.
set(_releases "")
set(_count 0)
set(_current "")
set(_group "")
set(_item "")

macro(_tarn_end_item)
  if(NOT _item STREQUAL "")
    string(STRIP "${_item}" _item)
    # Links show their text; the address means nothing in a terminal.
    string(REGEX REPLACE "${_open}([^${_close}]*)${_close}\\([^)]*\\)" "\\1" _item "${_item}")
    if(_group STREQUAL "")
      _tarn_fold(_body_${_current} "${_item}" "  * " "    ")
    else()
      _tarn_fold(_body_${_current} "${_item}" "    - " "      ")
    endif()
    set(_item "")
  endif()
endmacro()

# Lines as a CMake list: ";", "[" and "]" would split or join its elements,
# so control characters stand in for them until the end.
string(ASCII 1 _semicolon)
string(ASCII 2 _open)
string(ASCII 3 _close)
file(READ "${CHANGELOG}" _file)
string(REPLACE ";" "${_semicolon}" _file "${_file}")
string(REPLACE "[" "${_open}" _file "${_file}")
string(REPLACE "]" "${_close}" _file "${_file}")
string(REPLACE "\n" ";" _lines "${_file}")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^## +(.*)$")
    set(_heading "${CMAKE_MATCH_1}")
    _tarn_end_item()
    math(EXPR _count "${_count} + 1")
    set(_current ${_count})
    set(_group "")
    set(_body_${_current} "")
    list(APPEND _releases ${_current})
    if(_heading MATCHES "^${_open}?Unreleased${_close}?$")
      set(_version_${_current} "${VERSION}")
      set(_distribution_${_current} UNRELEASED)
      set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
      string(TIMESTAMP _date_${_current} "%a, %d %b %Y %H:%M:%S +0000" UTC)
      set(_unreleased_${_current} TRUE)
    elseif(_heading MATCHES "^${_open}?([0-9][0-9A-Za-z.+~]*)${_close}? +- +([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
      set(_version_${_current} "${CMAKE_MATCH_1}")
      set(_distribution_${_current} unstable)
      math(EXPR _month "${CMAKE_MATCH_3}")
      math(EXPR _day "${CMAKE_MATCH_4}")
      _tarn_rfc_date(_date_${_current} ${CMAKE_MATCH_2} ${_month} ${_day})
      set(_unreleased_${_current} FALSE)
    else()
      message(FATAL_ERROR "${CHANGELOG}: heading '## ${_heading}' is neither 'Unreleased' nor 'VERSION - YYYY-MM-DD'")
    endif()
  elseif(_current STREQUAL "")
    # The title and the licence comment above the first release.
  elseif(_line MATCHES "^### +(.*)$")
    set(_heading "${CMAKE_MATCH_1}")
    _tarn_end_item()
    set(_group "${_heading}")
    string(APPEND _body_${_current} "  * ${_group}:\n")
  elseif(_line MATCHES "^[-*] +(.*)$")
    set(_text "${CMAKE_MATCH_1}")
    _tarn_end_item()
    set(_item "${_text}")
  elseif(_line MATCHES "^ +(.*)$" AND NOT _item STREQUAL "")
    string(APPEND _item " ${CMAKE_MATCH_1}")
  elseif(_line MATCHES "^<!--" OR _line MATCHES "^${_open}[^${_close}]+${_close}: ")
  elseif(_line STREQUAL "")
    _tarn_end_item()
  else()
    # A paragraph of its own becomes an item too.
    _tarn_end_item()
    set(_item "${_line}")
  endif()
endforeach()
_tarn_end_item()

# The newest entry must be the version being packaged: an empty Unreleased
# section gives way to the release below it, a full one must not sit above a
# release that already has this version.
set(_empty_body "^(  \\* [^\n]*:\n)*$")
if(VERSION MATCHES "[~+]")
  set(_build_note "  * A build between releases; no changes listed since the last one.\n")
  set(_first none)
  if(_releases)
    list(GET _releases 0 _first)
  endif()
  if(_unreleased_${_first})
    if(_body_${_first} MATCHES "${_empty_body}")
      set(_body_${_first} "${_build_note}")
    endif()
  else()
    set(_current build)
    set(_version_build "${VERSION}")
    set(_distribution_build UNRELEASED)
    set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
    string(TIMESTAMP _date_build "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(_unreleased_build TRUE)
    set(_body_build "${_build_note}")
    list(INSERT _releases 0 build)
  endif()
endif()

set(_entries "")
foreach(_release IN LISTS _releases)
  if(_unreleased_${_release} AND _body_${_release} MATCHES "${_empty_body}")
    continue()
  endif()
  list(APPEND _entries ${_release})
endforeach()
if(NOT _entries)
  message(FATAL_ERROR "${CHANGELOG}: no changes listed")
endif()
list(GET _entries 0 _newest)
if(NOT _version_${_newest} STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is ${_version_${_newest}}, the project version is ${VERSION}")
endif()
set(_seen "")
foreach(_release IN LISTS _entries)
  if("${_version_${_release}}" IN_LIST _seen)
    message(FATAL_ERROR "${CHANGELOG}: version ${_version_${_release}} appears twice (changes under Unreleased for a version already released? raise the project version)")
  endif()
  list(APPEND _seen "${_version_${_release}}")
endforeach()

set(_text "")
foreach(_release IN LISTS _entries)
  string(APPEND _text
    "${PACKAGE} (${_version_${_release}}) ${_distribution_${_release}}; urgency=medium\n\n"
    "${_body_${_release}}\n"
    " -- ${MAINTAINER}  ${_date_${_release}}\n\n")
endforeach()
string(REGEX REPLACE "\n\n$" "\n" _text "${_text}")
string(REPLACE "${_semicolon}" ";" _text "${_text}")
string(REPLACE "${_open}" "[" _text "${_text}")
string(REPLACE "${_close}" "]" _text "${_text}")
file(WRITE "${OUTPUT}" "${_text}")
