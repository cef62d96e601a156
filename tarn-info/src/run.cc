// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "run.h"

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app_error.h"
#include "base/write_all.h"
#include "command_line.h"
#include "nvmem/decode.h"
#include "report/write_report.h"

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

// The report was decoded but not written: standard output refused it (a
// fatal stop), or the JSON text could not be made (a diagnostic line).
struct EndUnwrittenReport {
  SysCalls& sys;
  int operator()(const OutputFailure& output) const {
    return stop_on_print_failure(sys, "stdout", output.error);
  }
  int operator()(JsonError&& error) const {
    return print_error_line(sys, AppError::from_json_error(std::move(error)).describe(),
                            kExitDiagnostic);
  }
};

Result<Report, AppError> read_and_decode(const RunOptions& options, SysCalls& sys) {
  auto image = read_fuse_image(options.nvmem_path, sys);
  if (!image) return fail(AppError::from_nvmem_error(image.take_error()));
  auto report = decode_report(image.value(), effective_fields(options), options.values_only);
  if (!report) return fail(AppError::from_nvmem_error(report.take_error()));
  return report.take_value();
}

}  // namespace

int run(std::span<const char* const> arguments, const char* rootfs_base, SysCalls& sys) {
  auto options = parse_command_line(arguments, rootfs_base);
  if (!options) return print_error_line(sys, options.error().message(), kExitUsage);

  auto report = read_and_decode(options.value(), sys);
  if (!report) return print_error_line(sys, report.error().describe(), kExitDiagnostic);

  auto written = write_report(report.value(), options.value().json, sys, STDOUT_FILENO);
  if (written) return kExitReport;
  return std::visit(EndUnwrittenReport{sys}, written.take_error());
}

}  // namespace tarn
