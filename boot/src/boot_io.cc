// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "boot_io.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>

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

std::string below(const std::string& root, std::string_view relative) {
  std::string path = root;
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += '/';
  path += relative;
  return path;
}

std::string error_text(int error) { return IoError::from_code(error).plain_message(); }

namespace {

// Without openat2: one component at a time, following no link at all, so
// nothing outside the root can be reached; a link on the way is ELOOP.
int open_without_links(SysCalls& sys, int root_fd, std::string_view path, int flags) {
  int at = root_fd;
  OwnedFd folder(sys, -1);
  for (;;) {
    while (path.starts_with('/')) path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string name(path.substr(0, slash));
    if (name == "..") {
      errno = ELOOP;
      return -1;
    }
    if (slash == std::string_view::npos) {
      return retry_after_signal(-1, [&] {
        return sys.openat(at, name.empty() ? "." : name.c_str(), flags | O_NOFOLLOW, 0);
      });
    }
    path.remove_prefix(slash);
    const int next = retry_after_signal(-1, [&] {
      return sys.openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    });
    if (next < 0) {
      // A link where a folder should be.
      if (errno == ENOTDIR) errno = ELOOP;
      return -1;
    }
    folder = OwnedFd(sys, next);
    at = next;
  }
}

}  // namespace

int open_in_root(SysCalls& sys, int root_fd, const char* path, int flags) {
  // openat2 refuses O_NOCTTY beside O_PATH.
  const int more = (flags & O_PATH) != 0 ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY;
  const int fd = retry_after_signal(-1, [&] {
    return sys.openat2(root_fd, path, flags | more, RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS);
  });
  if (fd >= 0 || errno != ENOSYS) return fd;
  // The process's own root (the booted system's "/", where a sandbox may
  // deny openat2, as systemd's RestrictSUIDSGID= does) resolves links as
  // the system does: a plain open, which cannot leave it either.
  struct stat given {
  }, own{};
  if (retry_after_signal(-1, [&] { return sys.fstat(root_fd, &given); }) == 0 &&
      retry_after_signal(-1, [&] { return sys.fstatat(AT_FDCWD, "/", &own, 0); }) == 0 &&
      given.st_dev == own.st_dev && given.st_ino == own.st_ino) {
    return retry_after_signal(-1, [&] { return sys.openat(root_fd, path, flags | more, 0); });
  }
  return open_without_links(sys, root_fd, path, flags | more);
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

std::optional<std::string> command_line_setting(SysCalls& sys, const std::string& path,
                                                std::string_view name) {
  const std::optional<std::string> line = read_small_file(sys, path);
  if (!line) return std::nullopt;
  std::optional<std::string> value;
  for (std::size_t at = 0; at < line->size();) {
    std::size_t end = line->find_first_of(" \t\n", at);
    if (end == std::string::npos) end = line->size();
    const std::string_view word(line->data() + at, end - at);
    if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=') {
      value = std::string(word.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return value;
}

}  // namespace tarn::boot
