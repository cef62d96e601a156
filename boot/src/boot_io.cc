// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "boot_io.h"

#include <fcntl.h>
#include <linux/openat2.h>

#include <cerrno>

#include "base/io_error.h"
#include "base/retry.h"
#include "base/write_all.h"

namespace tarn::boot {

void OwnedFd::reset() {
  if (fd_ < 0) return;
  // Linux releases the descriptor even when close fails; nothing to repeat.
  static_cast<void>(sys_->close(fd_));
  fd_ = -1;
}

std::string error_text(int error) { return IoError::from_code(error).plain_message(); }

int open_in_root(SysCalls& sys, int root_fd, const char* path, int flags) {
  return retry_after_signal(-1, [&] {
    // openat2 refuses O_NOCTTY beside O_PATH.
    const int more = (flags & O_PATH) != 0 ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY;
    return sys.openat2(root_fd, path, flags | more, RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS);
  });
}

std::optional<std::string> read_bounded(SysCalls& sys, int fd, std::size_t limit) {
  std::string text;
  char buffer[4096];
  while (text.size() <= limit) {
    const ssize_t got =
        retry_after_signal(ssize_t{-1}, [&] { return sys.read(fd, buffer, sizeof buffer); });
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    const std::size_t room = limit + 1 - text.size();
    const std::size_t take =
        static_cast<std::size_t>(got) < room ? static_cast<std::size_t>(got) : room;
    text.append(buffer, take);
  }
  return text;
}

std::optional<std::string> read_small_file(SysCalls& sys, const std::string& path,
                                           std::size_t limit) {
  const int fd = retry_after_signal(
      -1, [&] { return sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd < 0) return std::nullopt;
  OwnedFd owned(sys, fd);
  std::optional<std::string> text = read_bounded(sys, fd, limit);
  if (text && text->size() > limit) {
    errno = EFBIG;
    return std::nullopt;
  }
  if (text && !text->empty() && text->back() == '\n') text->pop_back();
  return text;
}

void BootLog::line(std::string_view text) {
  ++lines_;
  std::string out = name_ + ": ";
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xFU];
    } else {
      out += c;
    }
  }
  out += '\n';
  // Nothing is left to tell a failure to.
  static_cast<void>(write_all(sys_, fd_, out));
}

}  // namespace tarn::boot
