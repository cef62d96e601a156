// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A SysCalls for tests: it forwards to the system but follows a script, so a
// call can fail with a chosen error number or move fewer bytes than asked;
// writes to chosen descriptors land in memory instead; and every open and
// close is recorded, so a test can tell that no descriptor was left open.
// Besides the scripts, every call of any kind is numbered in order and
// named in calls(), and fail_call(N, error) makes call N fail: a test runs
// a path once to learn its calls, then once with each of them failing.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "base/result.h"
#include "base/sys_calls.h"

namespace tarn::testing {

// What one call does: fail with `error`, or, when error is 0, go ahead and
// move at most `limit` bytes.
struct Step {
  int error = 0;
  std::size_t limit = SIZE_MAX;

  static Step fail(int error) { return {error, SIZE_MAX}; }
  static Step at_most(std::size_t bytes) { return {0, bytes}; }
  static Step pass() { return {}; }
};

// The steps in order, one per call, then `rest` for every later call.
class Script {
 public:
  Script& then(Step step, std::size_t times = 1) {
    steps_.insert(steps_.end(), times, step);
    return *this;
  }
  Script& otherwise(Step step) {
    rest_ = step;
    return *this;
  }
  Step next() {
    if (steps_.empty()) return rest_;
    const Step step = steps_.front();
    steps_.pop_front();
    return step;
  }

 private:
  std::deque<Step> steps_;
  Step rest_;
};

// One byte per call, each call interrupted once first: the most a caller
// can be asked to repeat for `count` bytes.
inline Script single_bytes_each_interrupted_first(std::size_t count) {
  Script script;
  for (std::size_t i = 0; i < count; ++i) script.then(Step::fail(EINTR)).then(Step::at_most(1));
  return script;
}

// The failure's short text, or nothing for a success.
inline std::string plain_message_of(const Result<void, IoError>& result) {
  return result.ok() ? "" : result.error().plain_message();
}

class FakeSysCalls final : public SysCalls {
 public:
  FakeSysCalls() = default;
  FakeSysCalls(const FakeSysCalls&) = delete;
  FakeSysCalls& operator=(const FakeSysCalls&) = delete;
  // A test that failed halfway must not leak into the next one.
  ~FakeSysCalls() {
    for (const int fd : open_) static_cast<void>(real_sys_calls().close(fd));
  }

  Script opens;
  Script reads;
  // As a kernel before Linux 5.6: every openat2 fails with ENOSYS.
  bool without_openat2 = false;
  Script getcwds;
  std::map<int, Script> writes;  // by descriptor

  // Writes to `fd` are kept in memory from now on and never reach it.
  void capture(int fd) { captured_[fd]; }
  const std::string& captured(int fd) { return captured_[fd]; }

  // Descriptors opened through this object and not yet closed.
  const std::set<int>& open_descriptors() const { return open_; }
  // Closes of descriptors this object did not open, or closed already.
  int stray_closes() const { return stray_closes_; }
  int open_calls() const { return open_calls_; }
  int read_calls() const { return read_calls_; }
  int write_calls() const { return write_calls_; }
  int close_calls() const { return close_calls_; }
  // The buffer size of each getcwd call, in order.
  const std::vector<std::size_t>& getcwd_sizes() const { return getcwd_sizes_; }

  // Call number `index` (from 0, over calls of every kind) fails with
  // `error`; -1 for none.
  void fail_call(int index, int error) {
    fail_index_ = index;
    fail_error_ = error;
  }
  // The names of the calls made so far, in order ("open", "mount", ...).
  const std::vector<std::string>& calls() const { return calls_; }

  int open(const char* path, int flags, unsigned mode) override {
    ++open_calls_;
    if (injected("open")) return -1;
    const Step step = opens.next();
    if (step.error != 0) return failure(step.error);
    const int fd = real_sys_calls().open(path, flags, mode);
    if (fd >= 0) open_.insert(fd);
    return fd;
  }

  ssize_t read(int fd, void* buffer, std::size_t count) override {
    ++read_calls_;
    if (injected("read")) return -1;
    const Step step = reads.next();
    if (step.error != 0) return failure(step.error);
    return real_sys_calls().read(fd, buffer, clip(count, step));
  }

  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    ++write_calls_;
    if (injected("write")) return -1;
    const Step step = writes[fd].next();
    if (step.error != 0) return failure(step.error);
    count = clip(count, step);
    if (const auto sink = captured_.find(fd); sink != captured_.end()) {
      sink->second.append(static_cast<const char*>(buffer), count);
      return static_cast<ssize_t>(count);
    }
    return real_sys_calls().write(fd, buffer, count);
  }

  int close(int fd) override {
    ++close_calls_;
    // A close that fails still releases the descriptor, as on Linux.
    if (injected("close")) {
      if (open_.erase(fd) != 0) static_cast<void>(real_sys_calls().close(fd));
      return -1;
    }
    // Never pass on a close of a descriptor the test process owns elsewhere.
    if (open_.erase(fd) == 0) {
      ++stray_closes_;
      return failure(EBADF);
    }
    return real_sys_calls().close(fd);
  }

  char* getcwd(char* buffer, std::size_t size) override {
    getcwd_sizes_.push_back(size);
    if (injected("getcwd")) return nullptr;
    const Step step = getcwds.next();
    if (step.error != 0) {
      errno = step.error;
      return nullptr;
    }
    return real_sys_calls().getcwd(buffer, size);
  }

  int openat(int dir_fd, const char* path, int flags, unsigned mode) override {
    if (injected("openat")) return -1;
    return opened(real_sys_calls().openat(dir_fd, path, flags, mode));
  }
  int openat2(int dir_fd, const char* path, int flags, std::uint64_t resolve) override {
    if (injected("openat2")) return -1;
    if (without_openat2) return failure(ENOSYS);
    return opened(real_sys_calls().openat2(dir_fd, path, flags, resolve));
  }
  int fstat(int fd, struct stat* status) override {
    return injected("fstat") ? -1 : real_sys_calls().fstat(fd, status);
  }
  int fstatat(int dir_fd, const char* path, struct stat* status, int flags) override {
    return injected("fstatat") ? -1 : real_sys_calls().fstatat(dir_fd, path, status, flags);
  }
  int fchmod(int fd, unsigned mode) override {
    return injected("fchmod") ? -1 : real_sys_calls().fchmod(fd, mode);
  }
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    return injected("renameat") ? -1 : real_sys_calls().renameat(from_dir, from, to_dir, to);
  }
  int unlinkat(int dir_fd, const char* path, int flags) override {
    return injected("unlinkat") ? -1 : real_sys_calls().unlinkat(dir_fd, path, flags);
  }
  int mount(const char* source, const char* target, const char* type, unsigned long flags,
            const char* data) override {
    return injected("mount") ? -1 : real_sys_calls().mount(source, target, type, flags, data);
  }
  ssize_t getdents(int fd, void* buffer, std::size_t count) override {
    return injected("getdents") ? -1 : real_sys_calls().getdents(fd, buffer, count);
  }
  int clock_gettime(clockid_t clock, struct timespec* now) override {
    return injected("clock_gettime") ? -1 : real_sys_calls().clock_gettime(clock, now);
  }
  int nanosleep(const struct timespec* span) override {
    return injected("nanosleep") ? -1 : real_sys_calls().nanosleep(span);
  }
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
    return injected("readlink") ? -1 : real_sys_calls().readlink(path, buffer, size);
  }
  // Never loads a module into the test machine's kernel.
  int finit_module(int, const char*, int) override {
    if (injected("finit_module")) return -1;
    return failure(EEXIST);
  }
  // Never replaces the test process: records the program and fails.
  int execve(const char* path, char* const[], char* const[]) override {
    executed_.emplace_back(path);
    if (injected("execve")) return -1;
    return failure(exec_error_);
  }
  // What execve was asked to run, in order, and the error it gives.
  const std::vector<std::string>& executed() const { return executed_; }
  void set_exec_error(int error) { exec_error_ = error; }

 private:
  bool injected(const char* name) {
    const int index = static_cast<int>(calls_.size());
    calls_.emplace_back(name);
    if (index != fail_index_) return false;
    errno = fail_error_;
    return true;
  }
  int opened(int fd) {
    if (fd >= 0) open_.insert(fd);
    return fd;
  }
  static int failure(int error) {
    errno = error;
    return -1;
  }
  static std::size_t clip(std::size_t count, Step step) {
    return count < step.limit ? count : step.limit;
  }

  std::vector<std::string> calls_;
  std::vector<std::string> executed_;
  int fail_index_ = -1;
  int fail_error_ = 0;
  int exec_error_ = ENOENT;
  std::map<int, std::string> captured_;
  std::vector<std::size_t> getcwd_sizes_;
  std::set<int> open_;
  int stray_closes_ = 0;
  int open_calls_ = 0;
  int read_calls_ = 0;
  int write_calls_ = 0;
  int close_calls_ = 0;
};

}  // namespace tarn::testing
