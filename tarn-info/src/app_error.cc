// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "app_error.h"

namespace tarn {

namespace {

// The alternative's name, then what it holds in parentheses.
struct DescribeCause {
  std::string& line;
  void operator()(const JsonError& error) const {
    line += "ToString(";
    error.describe(line);
  }
  void operator()(const NvmemError& error) const {
    line += "NVMem(";
    error.describe(line);
  }
};

}  // namespace

std::string AppError::describe() const {
  std::string line;
  std::visit(DescribeCause{line}, cause_);
  line += ')';
  return line;
}

}  // namespace tarn
