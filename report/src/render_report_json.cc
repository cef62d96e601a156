// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/append_json_string.h"
#include "report/render.h"

namespace tarn {

JsonBuffer render_report_json(const Report& report, bool values_only) {
  JsonBuffer buffer;
  const bool array = values_only;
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
