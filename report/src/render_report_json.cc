// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "append_json_string.h"
#include "render.h"

namespace tarn {

// Appending into memory cannot fail short of running out of memory, which
// stops the process, so the JsonError path is never taken here; it stays in
// the interface because it is how the JSON writer reports failure.
Result<JsonBuffer, JsonError> render_report_json(const Report& report) {
  JsonBuffer buffer;
  const bool array = report.values_only;
  buffer.append(array ? '[' : '{');
  bool first = true;
  for (const ReportEntry& entry : report.entries) {
    buffer.append(first ? "\n  " : ",\n  ");
    first = false;
    if (!array) {
      append_json_string(buffer, entry.key);
      buffer.append(": ");
    }
    append_json_string(buffer, entry.value);
  }
  if (!first) buffer.append('\n');
  buffer.append(array ? ']' : '}');
  return buffer;
}

}  // namespace tarn
