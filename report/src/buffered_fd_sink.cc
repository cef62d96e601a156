// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "buffered_fd_sink.h"

#include <cstring>

#include "base/write_all.h"

namespace tarn {

// Collects small pieces in a fixed buffer and flushes them before a piece that does not fit, which
// keeps the output in order.
Result<void, IoError> BufferedFdSink::write(std::string_view bytes) {
  if (kBufferSize - used_ < bytes.size()) {
    if (auto flushed = flush(); !flushed) return flushed;
    if (bytes.size() >= kBufferSize) return write_all(sys_, fd_, bytes);
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return {};
}

Result<void, IoError> BufferedFdSink::flush() {
  const std::string_view pending(buffer_, used_);
  // Reset before writing, so bytes of a failed flush are not sent again.
  used_ = 0;
  return write_all(sys_, fd_, pending);
}

}  // namespace tarn
