// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "tarn-info/run.h"

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "app_error.h"
#include "base/write_all.h"
#include "nvmem/decode.h"
#include "report/write_report.h"
#include "tarn-info/command_line.h"

namespace tarn {
namespace {

// The stream itself is broken, so there is nowhere better to say so than
// standard error, and nothing to do if that fails too.
int stop_on_print_failure(SysCalls& sys, std::string_view stream, const IoError& error) {
  std::string message = "failed printing to ";
  message += stream;
  message += ": ";
  message += error.plain_message();
  message += '\n';
  static_cast<void>(write_all(sys, STDERR_FILENO, message));
  return kExitPrintFailure;
}

int print_error_line(SysCalls& sys, std::string line, int status) {
  line += '\n';
  if (auto written = write_all(sys, STDERR_FILENO, line); !written) {
    return stop_on_print_failure(sys, "stderr", written.error());
  }
  return status;
}

Result<Report, AppError> read_and_decode(const RunOptions& options, SysCalls& sys) {
  auto image = read_fuse_image(options.nvmem_path, sys);
  if (!image) return fail(AppError::from_nvmem_error(image.take_error()));
  return decode_report(image.value(), effective_fields(options));
}

}  // namespace

int run(std::span<const char* const> arguments, const char* rootfs_base, SysCalls& sys) {
  auto options = parse_command_line(arguments, rootfs_base);
  if (!options) return print_error_line(sys, options.error().message(), kExitUsage);

  auto report = read_and_decode(options.value(), sys);
  if (!report) return print_error_line(sys, report.error().describe(), kExitDiagnostic);

  const Layout layout{options.value().json, options.value().values_only};
  auto written = write_report(report.value(), layout, sys, STDOUT_FILENO);
  if (written) return kExitReport;
  // Standard output refused the report: a fatal stop, not a diagnostic.
  return stop_on_print_failure(sys, "stdout", written.error().error);
}

}  // namespace tarn
