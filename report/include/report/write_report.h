// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#pragma once

#include <variant>

#include "base/io_error.h"
#include "base/result.h"
#include "base/sys_calls.h"
#include "nvmem/report.h"
#include "report/json_error.h"

namespace tarn {

// Standard output refused the report. The caller stops the process; this is
// not a diagnostic, since the diagnostic's own channel may be just as broken.
struct OutputFailure {
  IoError error;
};

using WriteReportError = std::variant<JsonError, OutputFailure>;

// Writes the report to `fd` in one print operation: a text layout, or the
// JSON text and one line end when `json` is set. When the JSON text cannot be
// made, nothing is written.
Result<void, WriteReportError> write_report(const Report& report, bool json, SysCalls& sys, int fd);

}  // namespace tarn
