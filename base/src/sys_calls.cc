// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/sys_calls.h"

#include <fcntl.h>
#include <unistd.h>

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
};

}  // namespace

SysCalls& real_sys_calls() {
  // Holds no data, so sharing one instance shares no state.
  static RealSysCalls calls;
  return calls;
}

}  // namespace tarn
