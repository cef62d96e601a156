// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/write_report.h"

#include "base/write_all.h"
#include "buffered_fd_sink.h"
#include "render.h"

namespace tarn {
namespace {

// Renders a report and writes it to a descriptor. Text streams through a buffer, so part of it may
// be out before a write fails; JSON is built whole first. Descriptor errors of both paths pass
// through as_output_failure.
Result<void, WriteReportError> as_output_failure(Result<void, IoError> written) {
  if (!written) return fail(WriteReportError(OutputFailure{written.take_error()}));
  return {};
}

}  // namespace

Result<void, WriteReportError> write_report(const Report& report, bool json, SysCalls& sys,
                                            int fd) {
  if (!json) {
    BufferedFdSink out(sys, fd);
    if (auto rendered = render_report_text(report, out); !rendered) {
      return as_output_failure(std::move(rendered));
    }
    // The sink has no flushing destructor, so the last partial block goes out here.
    return as_output_failure(out.flush());
  }
  auto text = render_report_json(report);
  if (!text) return fail(WriteReportError(text.take_error()));
  JsonBuffer& json_text = text.value();
  json_text.append('\n');
  return as_output_failure(write_all(sys, fd, json_text.view()));
}

}  // namespace tarn
