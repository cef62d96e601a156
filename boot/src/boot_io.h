// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The boot path's small helpers over the system-call seam: a descriptor
// with one owner, bounded whole-file reads, files opened inside a root, and
// the one line each run says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/sys_calls.h"

namespace tarn::boot {

// Owns one descriptor and closes it once, on every path.
class OwnedFd {
 public:
  OwnedFd(SysCalls& sys, int fd) : sys_(&sys), fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd(OwnedFd&& other) noexcept : sys_(other.sys_), fd_(other.fd_) { other.fd_ = -1; }
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      reset();
      sys_ = other.sys_;
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~OwnedFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  SysCalls* sys_;
  int fd_;
};

// The path of `relative` below `root` as the messages show it: /etc/x below
// "/", /root/etc/x below "/root".
std::string below(const std::string& root, std::string_view relative);

// The system's text for errno, as the tool prints it: "No such file or
// directory (os error 2)".
std::string error_text(int error);

// Opens `path` below the directory `root_fd` as the system booted from it
// would: absolute and relative links resolve inside it (openat2 with
// RESOLVE_IN_ROOT). Where openat2 is missing (before Linux 5.6, under an
// emulator without it, in a sandbox that denies it), the process's own root
// is opened plainly, links and all, as the running system resolves them;
// below another root no link is followed at all: a link on the way fails
// with ELOOP. -1 with errno set.
int open_in_root(SysCalls& sys, int root_fd, const char* path, int flags);

// Reads `fd` to its end, at most `limit` bytes: nullopt with errno set on a
// failure; a text of limit + 1 bytes says there is more. Interrupted calls
// are repeated.
std::optional<std::string> read_bounded(SysCalls& sys, int fd, std::size_t limit);

// The whole of a small file (sysfs, procfs, settings) at `path`, without a
// final line end: nullopt with errno set on a failure.
std::optional<std::string> read_small_file(SysCalls& sys, const std::string& path,
                                           std::size_t limit = 4096);

// The value of the last word NAME=VALUE of the kernel command line in the
// file `path` (/proc/cmdline); nullopt when no word names it or the file
// cannot be read.
std::optional<std::string> command_line_setting(SysCalls& sys, const std::string& path,
                                                std::string_view name);

// Writes lines behind "NAME: " to one descriptor (the kernel's log, or
// standard error), control characters escaped, one write per line.
class BootLog {
 public:
  BootLog(SysCalls& sys, int fd, std::string_view name) : sys_(sys), fd_(fd), name_(name) {}
  void line(std::string_view text);
  int lines() const { return lines_; }

 private:
  SysCalls& sys_;
  int fd_;
  std::string name_;
  int lines_ = 0;
};

}  // namespace tarn::boot
