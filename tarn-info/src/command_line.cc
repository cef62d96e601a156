// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "tarn-info/command_line.h"

#include <cstring>

#include "base/decimal.h"
#include "base/utf8.h"

namespace tarn {
namespace {

constexpr std::string_view kRelativeNvmemPath = "sys/bus/nvmem/devices/imx-ocotp0/nvmem";

// The nvmem path below ROOTFS_BASE, or below "/" when it is unset or not
// UTF-8.
std::string default_nvmem_path(const char* rootfs_base) {
  std::string_view root = "/";
  if (rootfs_base != nullptr && is_valid_utf8(rootfs_base)) root = rootfs_base;
  std::string path;
  path.reserve(root.size() + 1 + kRelativeNvmemPath.size());  // one allocation
  path += root;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kRelativeNvmemPath;
  return path;
}

}  // namespace

std::string UsageError::message() const {
  std::string text;
  switch (kind) {
    case Kind::NvmemWithoutPath:
      text = "--nvmem needs a path";
      break;
    case Kind::ArgumentNotUtf8:
      text = "argument ";
      append_unsigned(text, position);
      text += " is not valid UTF-8";
      break;
  }
  return text;
}

Result<RunOptions, UsageError> parse_command_line(std::span<const char* const> arguments,
                                                  const char* rootfs_base) {
  RunOptions options;
  options.nvmem_path = default_nvmem_path(rootfs_base);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word(arguments[i]);
    // One pass gives the same answer as checking them all first: the only
    // other error, --nvmem without a path, can only be the last argument.
    if (!is_valid_utf8(word)) return fail(UsageError{UsageError::Kind::ArgumentNotUtf8, i});
    if (const auto field = field_from_word(word)) {
      options.selected_fields.push_back(*field);
    } else if (word == "--json") {
      options.json = true;
    } else if (word == "--plain") {
      options.values_only = true;
    } else if (word == "--nvmem") {
      if (i + 1 == arguments.size()) {
        return fail(UsageError{UsageError::Kind::NvmemWithoutPath, i});
      }
      // The path is taken, but the next element is still scanned as a word.
      options.nvmem_path = arguments[i + 1];
    }
  }
  return options;
}

std::span<const Field> effective_fields(const RunOptions& options) {
  if (options.selected_fields.empty()) return kDefaultFields;
  return options.selected_fields;
}

}  // namespace tarn
