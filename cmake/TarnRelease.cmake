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
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# The time stamp packages and archives carry: the caller's SOURCE_DATE_EPOCH,
# else the last commit's time, else a fixed time for trees without history.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TARN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(TARN_SOURCE_DATE_EPOCH "")
  # Only this project's own history counts, not that of a tree it was
  # unpacked into (a build system's work folder, say).
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    execute_process(
      COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE TARN_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT TARN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(TARN_SOURCE_DATE_EPOCH 1704067200)  # 2024-01-01 00:00:00 UTC
  endif()
endif()
