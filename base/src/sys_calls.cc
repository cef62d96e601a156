// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/sys_calls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tarn {
namespace {

class RealSysCalls final : public SysCalls {
 public:
  int open(const char* path, int flags, unsigned mode) override {
    return ::open(path, flags, static_cast<mode_t>(mode));
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  int close(int fd) override { return ::close(fd); }
  char* getcwd(char* buffer, std::size_t size) override { return ::getcwd(buffer, size); }

  int openat(int dir_fd, const char* path, int flags, unsigned mode) override {
    return ::openat(dir_fd, path, flags, static_cast<mode_t>(mode));
  }
  int openat2(int dir_fd, const char* path, int flags, std::uint64_t resolve) override {
#ifdef SYS_openat2
    open_how how{};
    how.flags = static_cast<std::uint64_t>(static_cast<unsigned>(flags));
    how.resolve = resolve;
    return static_cast<int>(::syscall(SYS_openat2, dir_fd, path, &how, sizeof how));
#else
    static_cast<void>(dir_fd);
    static_cast<void>(path);
    static_cast<void>(flags);
    static_cast<void>(resolve);
    errno = ENOSYS;
    return -1;
#endif
  }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int fstatat(int dir_fd, const char* path, struct stat* status, int flags) override {
    return ::fstatat(dir_fd, path, status, flags);
  }
  int fchmod(int fd, unsigned mode) override { return ::fchmod(fd, static_cast<mode_t>(mode)); }
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    return ::renameat(from_dir, from, to_dir, to);
  }
  int unlinkat(int dir_fd, const char* path, int flags) override {
    return ::unlinkat(dir_fd, path, flags);
  }
  int mount(const char* source, const char* target, const char* type, unsigned long flags,
            const char* data) override {
    return ::mount(source, target, type, flags, data);
  }
  ssize_t getdents(int fd, void* buffer, std::size_t count) override {
    return static_cast<ssize_t>(::syscall(SYS_getdents64, fd, buffer, count));
  }
  int clock_gettime(clockid_t clock, struct timespec* now) override {
    return ::clock_gettime(clock, now);
  }
  int nanosleep(const struct timespec* span) override { return ::nanosleep(span, nullptr); }
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
    return ::readlink(path, buffer, size);
  }
  int finit_module(int fd, const char* parameters, int flags) override {
    return static_cast<int>(::syscall(SYS_finit_module, fd, parameters, flags));
  }
  int execve(const char* path, char* const arguments[], char* const environment[]) override {
    return ::execve(path, arguments, environment);
  }
};

}  // namespace

SysCalls& real_sys_calls() {
  // Holds no data, so sharing one instance shares no state.
  static RealSysCalls calls;
  return calls;
}

}  // namespace tarn
