// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The error that ends a run, and the one line that describes it.
#pragma once

#include <string>
#include <utility>

#include "nvmem/nvmem_error.h"

namespace tarn {

class AppError {
 public:
  // The alternative NVMem, for a fuse image that could not be read. It is
  // the only failure after the command line: decoding and rendering into
  // memory cannot fail.
  static AppError from_nvmem_error(NvmemError error) { return AppError(std::move(error)); }

  // NVMem(...), on one line, without a line end.
  std::string describe() const;

 private:
  explicit AppError(NvmemError error) : cause_(std::move(error)) {}

  NvmemError cause_;
};

}  // namespace tarn
