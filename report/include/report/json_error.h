// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The JSON writer's error: where it stopped and why.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/io_error.h"

namespace tarn {

class JsonError {
 public:
  // The writer's output failed; there is no position to report.
  static JsonError from_output(IoError cause) { return JsonError(std::move(cause), 0, 0); }
  static JsonError from_message(std::string message, std::uint64_t line, std::uint64_t column) {
    return JsonError(std::move(message), line, column);
  }

  // Error("message", line: L, column: C), appended.
  void describe(std::string& out) const;

 private:
  JsonError(std::variant<IoError, std::string> cause, std::uint64_t line, std::uint64_t column)
      : cause_(std::move(cause)), line_(line), column_(column) {}

  std::variant<IoError, std::string> cause_;
  std::uint64_t line_;
  std::uint64_t column_;
};

}  // namespace tarn
