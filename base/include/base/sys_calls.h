// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The system calls the tool and the boot path make, behind one seam, so
// tests can inject interrupted calls, short transfers and device errors that
// real files cannot produce on demand. Failures follow the system's
// convention: -1 (or nullptr) with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tarn {

class SysCalls {
 public:
  virtual int open(const char* path, int flags, unsigned mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int close(int fd) = 0;
  virtual char* getcwd(char* buffer, std::size_t size) = 0;

  // The boot path's calls. A seam for the tool alone (a fuzz target's
  // simulated system) may leave them out: then they fail with ENOSYS.
  virtual int openat(int /*dir_fd*/, const char* /*path*/, int /*flags*/, unsigned /*mode*/) {
    return not_here();
  }
  // openat2(2) with these RESOLVE_ flags; ENOSYS on a kernel without it.
  virtual int openat2(int /*dir_fd*/, const char* /*path*/, int /*flags*/,
                      std::uint64_t /*resolve*/) {
    return not_here();
  }
  virtual int fstat(int /*fd*/, struct stat* /*status*/) { return not_here(); }
  virtual int fstatat(int /*dir_fd*/, const char* /*path*/, struct stat* /*status*/,
                      int /*flags*/) {
    return not_here();
  }
  virtual int fchmod(int /*fd*/, unsigned /*mode*/) { return not_here(); }
  virtual int renameat(int /*from_dir*/, const char* /*from*/, int /*to_dir*/, const char* /*to*/) {
    return not_here();
  }
  virtual int unlinkat(int /*dir_fd*/, const char* /*path*/, int /*flags*/) { return not_here(); }
  virtual int mount(const char* /*source*/, const char* /*target*/, const char* /*type*/,
                    unsigned long /*flags*/, const char* /*data*/) {
    return not_here();
  }
  // getdents64(2): directory entries of the descriptor into the buffer.
  virtual ssize_t getdents(int /*fd*/, void* /*buffer*/, std::size_t /*count*/) {
    return not_here();
  }
  virtual int clock_gettime(clockid_t /*clock*/, struct timespec* /*now*/) { return not_here(); }
  virtual int nanosleep(const struct timespec* /*span*/) { return not_here(); }
  virtual ssize_t readlink(const char* /*path*/, char* /*buffer*/, std::size_t /*size*/) {
    return not_here();
  }
  virtual int finit_module(int /*fd*/, const char* /*parameters*/, int /*flags*/) {
    return not_here();
  }
  virtual int execve(const char* /*path*/, char* const /*arguments*/[],
                     char* const /*environment*/[]) {
    return not_here();
  }

 protected:
  ~SysCalls() = default;

 private:
  static int not_here() {
    errno = ENOSYS;
    return -1;
  }
};

// The real calls; stateless, shared by the whole process.
SysCalls& real_sys_calls();

}  // namespace tarn
