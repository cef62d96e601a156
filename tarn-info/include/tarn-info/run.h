// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// One run of the tool, from the command line to the exit status.
#pragma once

#include <span>

#include "base/sys_calls.h"

namespace tarn {

inline constexpr int kExitReport = 0;
inline constexpr int kExitDiagnostic = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitPrintFailure = 101;

// Reads the fuse image, decodes the fields and prints the report; on failure
// prints one line on standard error. Returns the exit status.
int run(std::span<const char* const> arguments, const char* rootfs_base, SysCalls& sys);

}  // namespace tarn
