// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The four layouts of a report: text with keys, text of values, a JSON
// object and a JSON array.
#pragma once

#include <string_view>

#include "base/io_error.h"
#include "base/result.h"
#include "nvmem/report.h"
#include "report/json_buffer.h"

namespace tarn {

// Where the text layouts go; standard output in the tool, memory in tests.
class TextSink {
 public:
  virtual Result<void, IoError> write(std::string_view bytes) = 0;

 protected:
  ~TextSink() = default;
};

// "key: value\n" per entry, or "value\n" with `values_only` (--plain).
// Stops at the first failed write and gives its error back.
Result<void, IoError> render_report_text(const Report& report, bool values_only, TextSink& sink);

// The whole JSON text, without a final line end: an object of the entries
// in report order, or an array of the values with `values_only`. Appending
// into memory cannot fail short of running out of memory, which stops the
// process, so there is no error to give back.
JsonBuffer render_report_json(const Report& report, bool values_only);

}  // namespace tarn
