// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/json_error.h"

#include "base/decimal.h"
#include "base/quote.h"

namespace tarn {

void JsonError::describe(std::string& out) const {
  out += "Error(";
  if (const auto* io = std::get_if<IoError>(&cause_)) {
    append_quoted(out, io->plain_message());
  } else {
    append_quoted(out, *std::get_if<std::string>(&cause_));
  }
  out += ", line: ";
  append_unsigned(out, line_);
  out += ", column: ";
  append_unsigned(out, column_);
  out += ')';
}

}  // namespace tarn
