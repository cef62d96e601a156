// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The four layouts of a report: text with keys, text of values, a JSON
// object and a JSON array.
#pragma once

#include <string_view>

#include "base/io_error.h"
#include "base/result.h"
#include "json_buffer.h"
#include "nvmem/report.h"
#include "report/json_error.h"

namespace tarn {

// Where the text layouts go; standard output in the tool, memory in tests.
class TextSink {
 public:
  virtual Result<void, IoError> write(std::string_view bytes) = 0;

 protected:
  ~TextSink() = default;
};

// "key: value\n" per entry, or "value\n" when the report is values only.
// Stops at the first failed write and gives its error back.
Result<void, IoError> render_report_text(const Report& report, TextSink& sink);

// The whole JSON text, without a final line end: an object of the entries
// in report order, or an array of the values when the report is values only.
Result<JsonBuffer, JsonError> render_report_json(const Report& report);

}  // namespace tarn
