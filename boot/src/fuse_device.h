// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The wait for the fuse device: none when the fuse file is there, none when
// the device tree has no OCOTP node the imx-ocotp driver takes, else until
// the file is readable (the file itself is polled; udev is not waited for)
// and at most the bound TARN_FUSE_WAIT sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/sys_calls.h"
#include "boot_io.h"

namespace tarn::boot {

inline constexpr std::int64_t kDefaultFuseWaitMs = 5000;
inline constexpr std::int64_t kMostFuseWaitMs = 60000;

// TARN_FUSE_WAIT's value: seconds from 0 to 60, whole or with up to three
// decimals ("5", "1.5", "0"). nullopt for any other text.
std::optional<std::int64_t> parse_fuse_wait(std::string_view text);

// The bound in milliseconds from TARN_FUSE_WAIT (nullptr: unset); a bad
// value is refused in one line on `log` and the default kept.
std::int64_t fuse_wait_bound(const char* setting, BootLog& log);

// Whether a device tree below `base` (/proc/device-tree) has a node whose
// compatible names "fsl,imx...-ocotp".
bool device_tree_has_ocotp(SysCalls& sys, const std::string& base);

// Loads nvmem-imx-ocotp from MODULES/RELEASE as modules.dep names it, when
// it is a module there; any failure is left to the wait.
void load_fuse_driver(SysCalls& sys, const std::string& modules, const std::string& release);

// Polls `path` every 10 ms until it can be opened for reading or `bound_ms`
// have passed; true when it can.
bool wait_for_file(SysCalls& sys, const std::string& path, std::int64_t bound_ms);

}  // namespace tarn::boot
