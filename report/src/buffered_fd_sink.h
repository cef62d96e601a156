// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Standard output for the text layouts: small pieces gathered and handed to
// the system in blocks, so the report streams out without being built whole.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/io_error.h"
#include "base/result.h"
#include "base/sys_calls.h"
#include "report/render.h"

namespace tarn {

// flush() ends the print operation.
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
