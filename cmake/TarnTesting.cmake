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
    PROPERTIES ENVIRONMENT "TARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS unit)
endfunction()

# The labels a test carries say what it needs, so that `ctest -N -L LABEL`
# lists them and each CI step runs its own:
#   unit         nothing special: any build machine with the test tools
#   root         root, for mount or UTS namespaces, dpkg, chroot
#   netns        network namespaces
#   qemu         qemu-user or qemu-system
#   debian-root  makes a Debian root with mmdebstrap or debootstrap
#   network      reaches the package registries
#   long         minutes, or needs what a CI step built first (packages,
#                release builds): scripts/test.sh leaves these out
set(TARN_TEST_LABELS unit root netns qemu debian-root network long)

# tarn_add_script_test(NAME name LABELS label... [NEEDS requirement...]
#                      COMMAND command...): a test that testing/needs.sh
# runs when the machine has what NEEDS names (root, systemd, file:PATH, a
# program) and otherwise skips, saying what is missing.
function(tarn_add_script_test)
  cmake_parse_arguments(T "" "NAME" "LABELS;NEEDS;COMMAND" ${ARGN})
  foreach(_label IN LISTS T_LABELS)
    if(NOT _label IN_LIST TARN_TEST_LABELS)
      message(FATAL_ERROR "test ${T_NAME}: label '${_label}' is none of ${TARN_TEST_LABELS}")
    endif()
  endforeach()
  if(NOT T_LABELS)
    message(FATAL_ERROR "test ${T_NAME}: no LABELS")
  endif()
  add_test(NAME ${T_NAME}
    COMMAND sh "${PROJECT_SOURCE_DIR}/testing/needs.sh" ${T_NAME} ${T_NEEDS} -- ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" SKIP_RETURN_CODE 77
    ENVIRONMENT "TARN_SKIP_LOG=${PROJECT_BINARY_DIR}/Testing/skipped.txt;TARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
