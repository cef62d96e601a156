# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# How the shipped binary is built: optionally fully static (one file to copy
# onto a board), small, and byte-identical wherever the same sources are built.
# Debug builds keep the usual flags so debuggers find their sources.

option(TARN_STATIC "Link statically, C and C++ runtimes included (OFF: link dynamically, for distributions)" OFF)
if(TARN_STATIC)
  add_link_options(-static)
endif()

set(_tarn_optimised "$<NOT:$<CONFIG:Debug>>")

# Size: every function and object in its own section, so the linker drops what
# nothing calls. The product code is built without exceptions, so it has no use
# for unwind tables; code built with exceptions (GoogleTest, libstdc++) keeps
# the ones it needs.
add_compile_options(
  "$<${_tarn_optimised}:-ffunction-sections;-fdata-sections;-fno-asynchronous-unwind-tables>")
add_link_options("$<${_tarn_optimised}:LINKER:--gc-sections>")

# Reproducibility: no build machine paths in the objects. The build tree
# usually sits inside the source tree, and GCC tries the last map first.
add_compile_options(
  "$<${_tarn_optimised}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.;-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")

# Reproducibility: archives without timestamps, owners or modes (Debian's
# binutils do this by default, others may not).
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")

# Reproducibility: folders that installing (and so packaging) creates get
# these modes, not whatever the umask of the build leaves.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A source tarball made by scripts/release.sh carries this file, which makes
# every build of it the release it names: "version 0.1.0", "commit ID" and
# "epoch SECONDS" lines (the commit and its time, since the tarball has no
# history).
set(_tarn_release_marker "${PROJECT_SOURCE_DIR}/.tarn-release")
set(_tarn_marker_version "")
set(_tarn_marker_epoch "")
if(EXISTS "${_tarn_release_marker}")
  file(STRINGS "${_tarn_release_marker}" _tarn_marker_lines)
  foreach(_tarn_line IN LISTS _tarn_marker_lines)
    if(_tarn_line MATCHES "^version ([^ ]+)$")
      set(_tarn_marker_version "${CMAKE_MATCH_1}")
    elseif(_tarn_line MATCHES "^epoch ([0-9]+)$")
      set(_tarn_marker_epoch "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # A tarball of a build between releases (packaging/build-debs.sh makes
  # them from a checkout) names that build's version.
  string(REPLACE "." "[.]" _tarn_project_pattern "${PROJECT_VERSION}")
  if(NOT _tarn_marker_version MATCHES "^${_tarn_project_pattern}([~+]git[0-9]+[.][0-9]+[.][0-9a-f]+)?$")
    message(FATAL_ERROR "${_tarn_release_marker} names version '${_tarn_marker_version}', "
      "the project() call ${PROJECT_VERSION}")
  endif()
endif()

# Only this project's own history counts, not that of a tree it was unpacked
# into (a build system's work folder, say).
find_package(Git QUIET)
set(_tarn_git "")
if(NOT _tarn_marker_version AND GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  set(_tarn_git "${GIT_EXECUTABLE}")
endif()

# The time stamp packages and archives carry: the caller's SOURCE_DATE_EPOCH,
# else the release's or the last commit's time, else a fixed time for trees
# without history.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TARN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(_tarn_marker_epoch)
  set(TARN_SOURCE_DATE_EPOCH "${_tarn_marker_epoch}")
else()
  set(TARN_SOURCE_DATE_EPOCH "")
  if(_tarn_git)
    execute_process(
      COMMAND "${_tarn_git}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE TARN_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT TARN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(TARN_SOURCE_DATE_EPOCH 1704067200)  # 2024-01-01 00:00:00 UTC
  endif()
endif()

# The version this build carries, in the ELF note, the package, its
# changelog and the manual page. A release is the project version: a
# tarball from scripts/release.sh, or a checkout of the tag named after it.
# Any other checkout is a build between releases and names its commit, in a
# version that sorts (by Debian's rules) after the last release and before
# the next: "+" after a version that CHANGELOG.md lists as released, "~"
# before one still to come. The commit's time (UTC) keeps two builds of one
# day in order. A tree with neither marker nor history (a recipe's copy of a
# tag's archive) has only the project version to go by.
set(TARN_VERSION "${PROJECT_VERSION}")
if(_tarn_marker_version)
  set(TARN_VERSION "${_tarn_marker_version}")
endif()
if(_tarn_git)
  execute_process(
    COMMAND "${_tarn_git}" -C "${PROJECT_SOURCE_DIR}" tag --points-at HEAD
    OUTPUT_VARIABLE _tarn_tags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" _tarn_tags "${_tarn_tags}")
  set(_tarn_env_tz "$ENV{TZ}")
  set(ENV{TZ} UTC)
  execute_process(
    COMMAND "${_tarn_git}" -C "${PROJECT_SOURCE_DIR}" log -1 --abbrev=7
      "--format=%cd.%h" --date=format-local:%Y%m%d.%H%M%S
    OUTPUT_VARIABLE _tarn_commit OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _tarn_status ERROR_QUIET)
  set(ENV{TZ} "${_tarn_env_tz}")
  if(_tarn_status EQUAL 0 AND _tarn_commit MATCHES "^[0-9]+\\.[0-9]+\\.[0-9a-f]+$"
      AND NOT PROJECT_VERSION IN_LIST _tarn_tags AND NOT "v${PROJECT_VERSION}" IN_LIST _tarn_tags)
    file(STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" _tarn_released
      REGEX "^## \\[?${PROJECT_VERSION}\\]? - [0-9]")
    if(_tarn_released)
      set(TARN_VERSION "${PROJECT_VERSION}+git${_tarn_commit}")
    else()
      set(TARN_VERSION "${PROJECT_VERSION}~git${_tarn_commit}")
    endif()
  endif()
endif()
# A new commit, tag or CHANGELOG.md heading changes the version: configure
# again when one of them moves.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
if(EXISTS "${_tarn_release_marker}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_tarn_release_marker}")
endif()
if(_tarn_git)
  execute_process(
    COMMAND "${_tarn_git}" -C "${PROJECT_SOURCE_DIR}" rev-parse --path-format=absolute
      --git-path HEAD --git-path packed-refs --git-path refs/tags --symbolic-full-name HEAD
    OUTPUT_VARIABLE _tarn_git_paths OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" _tarn_git_paths "${_tarn_git_paths}")
  foreach(_tarn_path IN LISTS _tarn_git_paths)
    if(_tarn_path MATCHES "^refs/")
      execute_process(
        COMMAND "${_tarn_git}" -C "${PROJECT_SOURCE_DIR}" rev-parse --path-format=absolute --git-path "${_tarn_path}"
        OUTPUT_VARIABLE _tarn_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(EXISTS "${_tarn_path}" AND NOT IS_DIRECTORY "${_tarn_path}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_tarn_path}")
    endif()
  endforeach()
endif()
message(STATUS "tarn-info version: ${TARN_VERSION}")
