// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The few system calls the tool makes, behind one seam, so tests can inject
// interrupted calls, short transfers and device errors that real files
// cannot produce on demand. Failures follow the system's convention: -1 (or
// nullptr) with errno set.
#pragma once

#include <sys/types.h>
#include <cstddef>

namespace tarn {

class SysCalls {
 public:
  virtual int open(const char* path, int flags, unsigned mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int close(int fd) = 0;
  virtual char* getcwd(char* buffer, std::size_t size) = 0;

 protected:
  ~SysCalls() = default;
};

// The real calls; stateless, shared by the whole process.
SysCalls& real_sys_calls();

}  // namespace tarn
