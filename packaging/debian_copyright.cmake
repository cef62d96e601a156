# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Build step: writes the Debian copyright file from its template, with the
# full text of each licence in LICENSES/ where the template says @NAME@.
#
#   cmake -DTEMPLATE=copyright.in -DLICENSES=LICENSES -DOUTPUT=copyright
#         -P debian_copyright.cmake
cmake_minimum_required(VERSION 3.20)

foreach(_var TEMPLATE LICENSES OUTPUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "debian_copyright.cmake: ${_var} is not set")
  endif()
endforeach()

file(READ "${TEMPLATE}" _text)
string(REGEX MATCHALL "\n@[A-Za-z0-9.+-]+@" _placeholders "${_text}")
foreach(_placeholder IN LISTS _placeholders)
  string(REGEX REPLACE "^\n@(.*)@$" "\\1" _name "${_placeholder}")
  file(READ "${LICENSES}/${_name}.txt" _licence)
  # The copyright lines go in the Files paragraphs; the licence paragraph
  # holds the terms. Each line is indented by one space, an empty one is " .".
  string(REGEX REPLACE "^MIT License\n\nCopyright [^\n]*\n\n" "" _licence "${_licence}")
  string(REGEX REPLACE "[ \t]+\n" "\n" _licence "${_licence}")
  string(STRIP "${_licence}" _licence)
  string(REPLACE "\n" "\n " _licence " ${_licence}")
  string(REGEX REPLACE "\n \n" "\n .\n" _licence "${_licence}")
  string(REGEX REPLACE "\n \n" "\n .\n" _licence "${_licence}")
  string(REPLACE "${_placeholder}" "\n${_licence}" _text "${_text}")
endforeach()
if(_text MATCHES "\n@[A-Za-z0-9.+-]+@")
  message(FATAL_ERROR "${TEMPLATE}: placeholder left")
endif()
file(WRITE "${OUTPUT}" "${_text}")
