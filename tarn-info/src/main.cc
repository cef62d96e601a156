// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <span>

#include "base/sys_calls.h"
#include "tarn-info/run.h"
#include "tarn-info/standard_descriptors.h"

int main(int argc, char** argv) {
  // Without a usable standard output or error there is no way to report.
  if (!tarn::prepare_standard_descriptors()) return tarn::kExitPrintFailure;
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  return tarn::run(arguments, std::getenv("ROOTFS_BASE"), tarn::real_sys_calls());
}
