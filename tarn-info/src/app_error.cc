// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "app_error.h"

namespace tarn {

// The alternative's name, then what it holds in parentheses.
std::string AppError::describe() const {
  std::string line = "NVMem(";
  cause_.describe(line);
  line += ')';
  return line;
}

}  // namespace tarn
