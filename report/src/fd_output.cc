// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "report/fd_output.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace tarn {

// Sends bytes to a descriptor, directly or through a buffer. write_all drops what each call
// accepted and repeats until nothing is left; empty input makes no call. The sink uses it for
// flushes and for pieces too large to buffer.
Result<void, IoError> write_all(SysCalls& sys, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), SSIZE_MAX);
    const ssize_t written = sys.write(fd, bytes.data(), chunk);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      return fail(
          IoError::with_static_message(IoErrorKind::WriteZero, "failed to write whole buffer"));
    } else if (errno != EINTR) {
      // EAGAIN ends here too: a descriptor that would block gives an error, not a wait.
      return fail(IoError::from_code(errno));
    }
  }
  return {};
}

Result<void, IoError> BufferedFdSink::write(std::string_view bytes) {
  // With 4095 bytes held, a two-byte piece forces a flush and is then buffered.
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
  used_ = 0;
  return write_all(sys_, fd_, pending);
}

}  // namespace tarn
