// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#pragma once

#include "base/io_error.h"
#include "base/result.h"
#include "base/sys_calls.h"
#include "nvmem/report.h"

namespace tarn {

// Standard output refused the report. The caller stops the process; this is
// not a diagnostic, since the diagnostic's own channel may be just as broken.
struct OutputFailure {
  IoError error;
};

// How the report is printed: the command line's --json and --plain.
struct Layout {
  bool json = false;         // a JSON object, or an array with values_only
  bool values_only = false;  // values without their keys
};

// Writes the report to `fd` in one print operation: a text layout, or the
// JSON text and one line end.
Result<void, OutputFailure> write_report(const Report& report, Layout layout, SysCalls& sys,
                                         int fd);

}  // namespace tarn
