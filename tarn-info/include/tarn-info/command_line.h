// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The command-line grammar: whole-word options and field selectors, every
// argument scanned (the program's own name too), unknown words passed over.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "nvmem/field.h"

namespace tarn {

struct RunOptions {
  std::string nvmem_path;
  std::vector<Field> selected_fields;  // in command-line order, repeats kept
  bool json = false;                   // --json
  bool values_only = false;            // --plain
};

// A command line the tool will not guess at; the run ends with exit status 2.
struct UsageError {
  enum class Kind { NvmemWithoutPath, ArgumentNotUtf8 };
  Kind kind;
  std::size_t position;  // of the offending argument; 0 is the program's name

  std::string message() const;
};

// Checks that every argument is UTF-8, then scans them in order. Without
// --nvmem the path is the nvmem file below ROOTFS_BASE: `rootfs_base` is the
// variable's raw value, or nullptr when it is unset.
Result<RunOptions, UsageError> parse_command_line(std::span<const char* const> arguments,
                                                  const char* rootfs_base);

// The fields to decode: the selected ones, or all five in the default order.
std::span<const Field> effective_fields(const RunOptions& options);

}  // namespace tarn
