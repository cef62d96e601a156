# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Build step: writes a document as it is installed. An installed document is
# read where only the installation is, so every part of the source about the
# source tree (its tests and scripts, files no package holds) is left out:
# each such part stands between a line "<!-- source tree only -->" and a line
# "<!-- end source tree only -->".
#
#   cmake -DSOURCE=docs/integrations.md -DOUTPUT=integrations.md -P installed_doc.cmake
cmake_minimum_required(VERSION 3.20)

foreach(_var SOURCE OUTPUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "installed_doc.cmake: ${_var} is not set")
  endif()
endforeach()

file(READ "${SOURCE}" _text)
set(_begin "\n<!-- source tree only -->\n")
set(_end "\n<!-- end source tree only -->\n")
while(TRUE)
  string(FIND "${_text}" "${_begin}" _from)
  if(_from LESS 0)
    break()
  endif()
  string(FIND "${_text}" "${_end}" _to)
  if(_to LESS _from)
    message(FATAL_ERROR "${SOURCE}: \"<!-- source tree only -->\" without its end line after it")
  endif()
  string(LENGTH "${_end}" _end_length)
  math(EXPR _after "${_to} + ${_end_length}")
  string(SUBSTRING "${_text}" 0 ${_from} _head)
  string(SUBSTRING "${_text}" ${_after} -1 _tail)
  set(_text "${_head}${_tail}")
endwhile()
if(_text MATCHES "<!-- end source tree only -->")
  message(FATAL_ERROR "${SOURCE}: \"<!-- end source tree only -->\" without its start")
endif()
file(WRITE "${OUTPUT}" "${_text}")
