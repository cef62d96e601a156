// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "site_key.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/retry.h"
#include "boot_io.h"

namespace tarn::boot {
namespace {

// The bytes of an open key file, checked on its descriptor.
SiteKeyResult read_open_key(SysCalls& sys, int fd, const std::string& shown, bool root_only) {
  struct stat status {};
  if (retry_after_signal(-1, [&] { return sys.fstat(fd, &status); }) != 0) {
    return SiteKeyProblem{shown + " cannot be examined: " + error_text(errno)};
  }
  if (!S_ISREG(status.st_mode)) return SiteKeyProblem{shown + " is not a regular file"};
  const unsigned mode = status.st_mode & 07777U;
  if (root_only && (status.st_uid != 0 || (mode != 0400 && mode != 0600))) {
    return SiteKeyProblem{shown +
                          " is not owned by root and readable by root alone (mode 0400 or 0600)"};
  }
  std::optional<std::string> text = read_bounded(sys, fd, kSiteKeyLimit);
  if (!text) return SiteKeyProblem{shown + " cannot be read: " + error_text(errno)};
  if (text->empty()) return SiteKeyProblem{shown + " is empty"};
  if (text->size() > kSiteKeyLimit) {
    return SiteKeyProblem{shown + " is longer than " + std::to_string(kSiteKeyLimit) +
                          " bytes, the most a site key may have"};
  }
  return SiteKey{std::vector<std::uint8_t>(text->begin(), text->end())};
}

}  // namespace

SiteKeyResult read_site_key(SysCalls& sys, int root_fd, const std::string& shown) {
  const std::string path = below(shown, kSiteKeyPath);
  // Non-blocking, so that a FIFO there cannot hold up the boot before the
  // type check refuses it.
  const int fd = open_in_root(sys, root_fd, kSiteKeyPath, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) {
      // No key, unless a link on the way leads nowhere: then the key may be
      // on a file system not mounted yet, and the project's key would give
      // the board another ID than the booted system and the server give.
      int plain = retry_after_signal(-1, [&] {
        return sys.openat2(root_fd, kSiteKeyPath, O_PATH | O_CLOEXEC,
                           RESOLVE_IN_ROOT | RESOLVE_NO_SYMLINKS);
      });
      // Without openat2 no link was followed: the ENOENT was a plain one.
      if (plain < 0 && errno == ENOSYS) errno = ENOENT;
      if (plain >= 0) {
        OwnedFd appeared(sys, plain);
        return SiteKeyProblem{path + " appeared while it was being opened"};
      }
      if (errno == ENOENT) return NoSiteKey{};
      if (errno == ELOOP) {
        return SiteKeyProblem{path +
                              " is behind a link that leads nowhere (is the file system it "
                              "is on mounted yet?)"};
      }
      return SiteKeyProblem{path + " cannot be opened: " + error_text(errno)};
    }
    if (errno == ELOOP) {
      return SiteKeyProblem{path +
                            " is behind a link that cannot be followed inside the root (a loop, "
                            "or a kernel before Linux 5.6, which has no openat2)"};
    }
    return SiteKeyProblem{path + " cannot be opened: " + error_text(errno)};
  }
  OwnedFd owned(sys, fd);
  return read_open_key(sys, fd, path, true);
}

SiteKeyResult read_key_file(SysCalls& sys, const std::string& path) {
  const int fd = retry_after_signal(
      -1, [&] { return sys.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd < 0) return SiteKeyProblem{path + " cannot be opened: " + error_text(errno)};
  OwnedFd owned(sys, fd);
  return read_open_key(sys, fd, path, false);
}

}  // namespace tarn::boot
