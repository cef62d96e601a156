// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "app_error.h"

namespace tarn {

std::string AppError::describe() const {
  std::string line;
  if (const auto* json = std::get_if<JsonError>(&cause_)) {
    line += "ToString(";
    json->describe(line);
  } else {
    line += "NVMem(";
    std::get_if<NvmemError>(&cause_)->describe(line);
  }
  line += ')';
  return line;
}

}  // namespace tarn
