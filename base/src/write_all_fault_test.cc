// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Writing to a descriptor under interrupted calls, short writes and
// refusals: what reaches the descriptor and the error given back.
#include "base/write_all.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fake_sys_calls.h"

namespace tarn {
namespace {

using testing::FakeSysCalls;
using testing::plain_message_of;
using testing::Script;
using testing::single_bytes_each_interrupted_first;
using testing::Step;

// Runs write_all against a fake whose script decides the outcome of each write and whose captured
// descriptor collects the accepted bytes in memory. The cases check the error text together with
// those bytes, so data lost or sent twice around a failure shows up. Capture has to come before
// the write, or the bytes would go to the test's real standard output.
constexpr int kFd = 1;

struct WriteCase {
  const char* name;
  Script writes;
  std::string reached;  // what the descriptor holds afterwards
  std::string message;  // empty: success
};

TEST(WriteAllFaults, CompletesInterruptedAndShortWritesAndStopsAtTheFirstFailure) {
  const std::string bytes = "cpu_id: 0000000112345678\n";
  // When the disk fills, the first call takes 10 of the 25 bytes, the next offers the other 15 and
  // gets ENOSPC, so `reached` is the first 10.
  const WriteCase cases[] = {
      {"interrupted five times", Script().then(Step::fail(EINTR), 5), bytes, ""},
      {"one byte per call", Script().otherwise(Step::at_most(1)), bytes, ""},
      {"interrupted before every byte", single_bytes_each_interrupted_first(bytes.size()), bytes,
       ""},
      {"would block", Script().then(Step::fail(EAGAIN)), "",
       "Resource temporarily unavailable (os error 11)"},
      {"disk full after 10 bytes", Script().then(Step::at_most(10)).otherwise(Step::fail(ENOSPC)),
       bytes.substr(0, 10), "No space left on device (os error 28)"},
      {"reader gone after interruptions",
       Script().then(Step::fail(EINTR), 3).then(Step::fail(EPIPE)), "",
       "Broken pipe (os error 32)"},
      {"device error after single bytes",
       Script().then(Step::at_most(1), 3).otherwise(Step::fail(EIO)), bytes.substr(0, 3),
       "Input/output error (os error 5)"},
      {"nothing taken", Script().then(Step::at_most(4)).then(Step::at_most(0)), bytes.substr(0, 4),
       "failed to write whole buffer"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysCalls sys;
    sys.capture(kFd);
    // Calls beyond the scripted steps pass in full unless otherwise() was set: after five EINTR
    // failures, the sixth call takes all 25 bytes.
    sys.writes[kFd] = c.writes;
    EXPECT_EQ(plain_message_of(write_all(sys, kFd, bytes)), c.message);
    EXPECT_EQ(sys.captured(kFd), c.reached);
  }
}

TEST(WriteAllFaults, WritesNothingForNothing) {
  FakeSysCalls sys;
  sys.capture(kFd);
  // Any write would fail with EIO, so success already implies that none was tried.
  sys.writes[kFd] = Script().otherwise(Step::fail(EIO));
  EXPECT_TRUE(write_all(sys, kFd, "").ok());
  EXPECT_EQ(sys.write_calls(), 0);
}

}  // namespace
}  // namespace tarn
