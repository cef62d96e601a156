// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Failures of fuse access: reading the nvmem file, or cutting the image into
// the fixed-length byte groups a field needs.
#pragma once

#include <string>

#include "base/io_error.h"

namespace tarn {

// A run of bytes did not have the length of the group it was to become.
class NvmemError {
 public:
  static NvmemError read_file(IoError error) { return NvmemError(std::move(error)); }

  // ReadFile(...), appended.
  void describe(std::string& out) const;

 private:
  explicit NvmemError(IoError error) : cause_(std::move(error)) {}

  IoError cause_;
};

}  // namespace tarn
