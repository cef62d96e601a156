# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# Build step: writes the README of the Debian package from README.md, so that
# the text is kept in one place. The package gets the README's title and
# introduction, then PACKAGE_PART (what the package holds and where its sample
# is), then the README's "## Use" section up to the next "## " heading. The
# rest of the README is about the source tree, whose files the package lacks;
# links to the integrations' guide point to the copy beside the README.
#
#   cmake -DREADME=README.md -DPACKAGE_PART=packaging/debian/README.package.md
#         -DOUTPUT=README.md -P package_readme.cmake
cmake_minimum_required(VERSION 3.20)

foreach(_var README PACKAGE_PART OUTPUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "package_readme.cmake: ${_var} is not set")
  endif()
endforeach()

file(READ "${README}" _readme)
string(FIND "${_readme}" "\n## Quick start\n" _quick_start)
string(FIND "${_readme}" "\n## Use\n" _use)
if(_quick_start LESS 0 OR _use LESS 0)
  message(FATAL_ERROR "${README}: no \"## Quick start\" or no \"## Use\" heading")
endif()
string(SUBSTRING "${_readme}" 0 ${_quick_start} _introduction)
math(EXPR _use "${_use} + 1")
string(SUBSTRING "${_readme}" ${_use} -1 _use_section)
string(FIND "${_use_section}" "\n## " _end)
if(_end GREATER 0)
  string(SUBSTRING "${_use_section}" 0 ${_end} _use_section)
endif()
string(REPLACE "docs/integrations.md" "integrations.md" _use_section "${_use_section}")

file(READ "${PACKAGE_PART}" _package_part)
# The template's own licence header; the README's stays at the top.
string(REGEX REPLACE "^(<!--[^\n]*-->\n)+" "" _package_part "${_package_part}")

file(WRITE "${OUTPUT}" "${_introduction}\n${_package_part}\n${_use_section}")
