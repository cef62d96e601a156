// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Writing to a descriptor: every byte handed to the system before the call
// returns, interrupted and short writes completed, the first real failure
// given back.
#pragma once

#include <cstddef>
#include <string_view>

#include "nvmem/io_error.h"
#include "nvmem/result.h"
#include "nvmem/sys_calls.h"
#include "report/render.h"

namespace tarn {

Result<void, IoError> write_all(SysCalls& sys, int fd, std::string_view bytes);

// Gathers small pieces and hands them to the system in blocks; flush() ends
// the print operation.
class BufferedFdSink final : public TextSink {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  BufferedFdSink(SysCalls& sys, int fd) : sys_(sys), fd_(fd) {}

  Result<void, IoError> write(std::string_view bytes) override;
  Result<void, IoError> flush();

 private:
  SysCalls& sys_;
  int fd_;
  std::size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace tarn
