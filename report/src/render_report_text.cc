// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "render.h"

namespace tarn {

// Streams entries to the sink in report order, values unescaped, with four writes per entry or two
// for values only; flushing a buffering sink is left to the caller.
Result<void, IoError> render_report_text(const Report& report, TextSink& sink) {
  for (const ReportEntry& entry : report.entries) {
    if (!report.values_only) {
      if (auto written = sink.write(entry.key); !written) return written;
      if (auto written = sink.write(": "); !written) return written;
    }
    if (auto written = sink.write(entry.value); !written) return written;
    if (auto written = sink.write("\n"); !written) return written;
  }
  return {};
}

}  // namespace tarn
