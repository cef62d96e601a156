// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "base/retry.h"
#include "base/utf8.h"
#include "nvmem/fuse_image.h"

namespace tarn {
namespace {

// Paths shorter than this are made zero-terminated on the stack.
constexpr std::size_t kStackPathSize = 384;

// Owns an open descriptor and closes it on every way out of the reader.
class OpenFile {
 public:
  OpenFile(SysCalls& sys, int fd) : sys_(sys), fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Nothing useful can be done about a failed close of a read-only file.
  ~OpenFile() { static_cast<void>(sys_.close(fd_)); }
  int fd() const { return fd_; }

 private:
  SysCalls& sys_;
  int fd_;
};

Result<int, IoError> open_read_only(SysCalls& sys, const char* c_path) {
  const int fd =
      retry_after_signal(-1, [&] { return sys.open(c_path, O_RDONLY | O_CLOEXEC, 0666); });
  if (fd < 0) return fail(IoError::from_code(errno));
  return fd;
}

Result<int, IoError> open_path(SysCalls& sys, std::string_view path) {
  if (std::memchr(path.data(), '\0', path.size()) != nullptr) {
    return fail(IoError::with_static_message(IoErrorKind::InvalidInput,
                                             "file name contained an unexpected NUL byte"));
  }
  if (path.size() < kStackPathSize) {
    char c_path[kStackPathSize];
    std::memcpy(c_path, path.data(), path.size());
    c_path[path.size()] = '\0';
    return open_read_only(sys, c_path);
  }
  const std::string c_path(path);
  return open_read_only(sys, c_path.c_str());
}

Result<FuseImage, IoError> read_image(SysCalls& sys, int fd) {
  FuseImage image{};
  std::size_t filled = 0;
  while (filled < kFuseImageSize) {
    const std::size_t wanted = std::min<std::size_t>(kFuseImageSize - filled, INT_MAX);
    const ssize_t got = retry_after_signal(static_cast<ssize_t>(-1), [&] {
      return sys.read(fd, image.bytes.data() + filled, wanted);
    });
    if (got < 0) return fail(IoError::from_code(errno));
    if (got == 0) {
      return fail(
          IoError::with_static_message(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"));
    }
    filled += static_cast<std::size_t>(got);
  }
  return image;
}

// The working directory's buffer starts at 256 bytes and doubles while the
// system says it is too small, up to 64 KiB: sixteen times Linux's PATH_MAX,
// far beyond any directory a board has, yet a bound on what a diagnostic
// line may cost.
constexpr std::size_t kFirstDirectorySize = 256;
constexpr std::size_t kLastDirectorySize = std::size_t{64} * 1024;

// The working directory as raw bytes, or nothing when the system cannot
// tell (it has been removed, say) or its name is longer than the limit.
std::optional<std::string> working_directory(SysCalls& sys) {
  std::string buffer(kFirstDirectorySize, '\0');
  for (;;) {
    const char* got = retry_after_signal(static_cast<char*>(nullptr),
                                         [&] { return sys.getcwd(buffer.data(), buffer.size()); });
    if (got != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= kLastDirectorySize) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

// Gives an open failure the path the user meant, so "entity not found"
// says which file.
NvmemError annotate_open_failure(SysCalls& sys, const IoError& failure, std::string_view path) {
  std::string text = failure.plain_message();
  if (text.find("occurred with path") != std::string::npos) {
    return NvmemError::read_file(failure);
  }
  const bool relative = path.empty() || path.front() != '/';
  std::string shown;
  if (auto directory = relative ? working_directory(sys) : std::nullopt) {
    shown = std::move(*directory);
    if (shown.empty() || shown.back() != '/') shown += '/';
  }
  shown += path;
  text += " occurred with path `";
  text += utf8_lossy(shown);
  text += '`';
  return NvmemError::read_file(IoError::with_custom_message(failure.kind(), std::move(text)));
}

}  // namespace

Result<FuseImage, NvmemError> read_fuse_image(std::string_view path, SysCalls& sys) {
  auto opened = open_path(sys, path);
  if (!opened) return fail(annotate_open_failure(sys, opened.error(), path));
  const OpenFile file(sys, opened.value());
  auto image = read_image(sys, file.fd());
  if (!image) return fail(NvmemError::read_file(image.take_error()));
  return image.take_value();
}

}  // namespace tarn
