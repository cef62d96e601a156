// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A SysCalls for tests: it forwards to the system but follows a script, so a
// call can fail with a chosen error number or move fewer bytes than asked;
// writes to chosen descriptors land in memory instead; and every open and
// close is recorded, so a test can tell that no descriptor was left open.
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

  int open(const char* path, int flags, unsigned mode) override {
    ++open_calls_;
    const Step step = opens.next();
    if (step.error != 0) return failure(step.error);
    const int fd = real_sys_calls().open(path, flags, mode);
    if (fd >= 0) open_.insert(fd);
    return fd;
  }

  ssize_t read(int fd, void* buffer, std::size_t count) override {
    ++read_calls_;
    const Step step = reads.next();
    if (step.error != 0) return failure(step.error);
    return real_sys_calls().read(fd, buffer, clip(count, step));
  }

  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    ++write_calls_;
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
    // Never pass on a close of a descriptor the test process owns elsewhere.
    if (open_.erase(fd) == 0) {
      ++stray_closes_;
      return failure(EBADF);
    }
    return real_sys_calls().close(fd);
  }

  char* getcwd(char* buffer, std::size_t size) override {
    getcwd_sizes_.push_back(size);
    const Step step = getcwds.next();
    if (step.error != 0) {
      errno = step.error;
      return nullptr;
    }
    return real_sys_calls().getcwd(buffer, size);
  }

 private:
  static int failure(int error) {
    errno = error;
    return -1;
  }
  static std::size_t clip(std::size_t count, Step step) {
    return count < step.limit ? count : step.limit;
  }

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
