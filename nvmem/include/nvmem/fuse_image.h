// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The first 256 bytes of the OCOTP fuse bank as the kernel's nvmem file
// presents them: fuse words in order, each little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "base/sys_calls.h"
#include "nvmem/nvmem_error.h"

namespace tarn {

inline constexpr std::size_t kFuseImageSize = 256;

struct FuseImage {
  std::array<std::uint8_t, kFuseImageSize> bytes;
};

// Opens `path` read-only, reads exactly its first 256 bytes and closes it.
// An open failure names the path (made absolute for a relative one); a read
// failure is passed on as the system reported it.
Result<FuseImage, NvmemError> read_fuse_image(std::string_view path, SysCalls& sys);

}  // namespace tarn
