# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# GoogleTest for the unit and end-to-end tests. Debian ships a prebuilt copy for
# the build machine only, so cross builds (and anyone who asks) compile it from
# the sources Debian installs under /usr/src/googletest.
set(TARN_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
if(CMAKE_CROSSCOMPILING)
  set(_tarn_gtest_from_source_default ON)
else()
  set(_tarn_gtest_from_source_default OFF)
endif()
option(TARN_GTEST_FROM_SOURCE "Build GoogleTest from its sources" ${_tarn_gtest_from_source_default})

if(TARN_GTEST_FROM_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${TARN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest 1.11 and later name their targets GTest::... themselves.
  foreach(_tarn_gtest_target gtest_main gmock)
    if(NOT TARGET GTest::${_tarn_gtest_target})
      add_library(GTest::${_tarn_gtest_target} ALIAS ${_tarn_gtest_target})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# tarn_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest binary whose
# cases CTest lists one by one.
function(tarn_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
