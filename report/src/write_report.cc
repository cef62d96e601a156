// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/write_report.h"

#include "base/write_all.h"
#include "buffered_fd_sink.h"
#include "report/render.h"

namespace tarn {
namespace {

Result<void, OutputFailure> as_output_failure(Result<void, IoError> written) {
  if (!written) return fail(OutputFailure{written.take_error()});
  return {};
}

}  // namespace

Result<void, OutputFailure> write_report(const Report& report, Layout layout, SysCalls& sys,
                                         int fd) {
  if (!layout.json) {
    BufferedFdSink out(sys, fd);
    if (auto rendered = render_report_text(report, layout.values_only, out); !rendered) {
      return as_output_failure(std::move(rendered));
    }
    return as_output_failure(out.flush());
  }
  JsonBuffer json_text = render_report_json(report, layout.values_only);
  json_text.append('\n');
  return as_output_failure(write_all(sys, fd, json_text.view()));
}

}  // namespace tarn
