// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The error that ends a run, and the one line that describes it.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "nvmem/nvmem_error.h"
#include "report/json_error.h"

namespace tarn {

class AppError {
 public:
  // The alternative ToString, for a JSON text that could not be made.
  static AppError from_json_error(JsonError error) { return AppError(std::move(error)); }
  // The alternative NVMem, for a fuse image that could not be read or decoded.
  static AppError from_nvmem_error(NvmemError error) { return AppError(std::move(error)); }

  // ToString(...) or NVMem(...), on one line, without a line end.
  std::string describe() const;

 private:
  explicit AppError(JsonError error) : cause_(std::move(error)) {}
  explicit AppError(NvmemError error) : cause_(std::move(error)) {}

  std::variant<JsonError, NvmemError> cause_;
};

}  // namespace tarn
