# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Build step: writes the manual page with the version and date of this build
# in its .TH line, so that the footer can never disagree with the package,
# and the package's bug address and home page in REPORTING BUGS.
# cmake -DSOURCE=docs/tarn-info.1 -DOUTPUT=... -DVERSION=... -DEPOCH=...
#       -DBUGS=mailto:ADDRESS|URL -DHOMEPAGE=URL -P man_page.cmake
cmake_minimum_required(VERSION 3.20)

foreach(_var SOURCE OUTPUT VERSION EPOCH BUGS HOMEPAGE)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "man_page.cmake: ${_var} is not set")
  endif()
endforeach()

file(READ "${SOURCE}" _page)
# The date is that of the sources (SOURCE_DATE_EPOCH), not of the build, so
# two builds of one commit give the same page.
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
string(TIMESTAMP _date "%Y-%m-%d" UTC)

if(NOT _page MATCHES "\n\\.TH [^\n]*@TARN_DATE@[^\n]*@TARN_VERSION@")
  message(FATAL_ERROR "${SOURCE}: the .TH line lacks @TARN_DATE@ or @TARN_VERSION@")
endif()
string(REPLACE "@TARN_DATE@" "${_date}" _page "${_page}")
string(REPLACE "@TARN_VERSION@" "${VERSION}" _page "${_page}")

# man(7) hyperlinks: .MT for a mail address, .UR for a web page. Without a
# home page the three lines that name it go.
if(BUGS MATCHES "^mailto:(.*)$")
  set(_bugs ".MT ${CMAKE_MATCH_1}\nthe project's bug address\n.ME")
else()
  set(_bugs ".UR ${BUGS}\nthe project's bug tracker\n.UE")
endif()
string(REPLACE "@TARN_BUG_LINK@" "${_bugs}" _page "${_page}")
if(HOMEPAGE STREQUAL "")
  string(REGEX REPLACE "More at the project's\n\\.UR @TARN_HOMEPAGE@\nhome page\n\\.UE \\.\n" "" _page "${_page}")
else()
  string(REPLACE "@TARN_HOMEPAGE@" "${HOMEPAGE}" _page "${_page}")
endif()
file(WRITE "${OUTPUT}" "${_page}")
