// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// derive-machine-id CPU_ID|chip_uid:HEX [KEY_FILE]: prints the machine ID
// (machine_id/derive.h) as /etc/machine-id holds it, 32 lower-case hex
// digits and a line end. Status 2 with one line on standard error for a
// word that is neither, or a key file that cannot be read, is empty or is
// longer than the boot path takes.
#pragma once

#include <span>

#include "base/sys_calls.h"

namespace tarn::boot {

int derive_command(SysCalls& sys, std::span<const char* const> arguments);

}  // namespace tarn::boot
