// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/render.h"

namespace tarn {

Result<void, IoError> render_report_text(const Report& report, bool values_only, TextSink& sink) {
  for (const ReportEntry& entry : report.entries) {
    if (!values_only) {
      if (auto written = sink.write(entry.key); !written) return written;
      if (auto written = sink.write(": "); !written) return written;
    }
    if (auto written = sink.write(entry.value); !written) return written;
    if (auto written = sink.write("\n"); !written) return written;
  }
  return {};
}

}  // namespace tarn
