// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Writing to a descriptor: every byte handed to the system before the call
// returns, interrupted and short writes completed, the first real failure
// given back.
#pragma once

#include <string_view>

#include "base/io_error.h"
#include "base/result.h"
#include "base/sys_calls.h"

namespace tarn {

Result<void, IoError> write_all(SysCalls& sys, int fd, std::string_view bytes);

}  // namespace tarn
