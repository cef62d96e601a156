// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Output to a descriptor under interrupted calls, short writes and refusals:
// what reaches the descriptor, in how many calls, and the error given back.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/write_all.h"
#include "buffered_fd_sink.h"
#include "fake_sys_calls.h"
#include "fuse_images.h"
#include "nvmem/decode.h"
#include "report/write_report.h"

namespace tarn {
namespace {

using testing::FakeSysCalls;
using testing::plain_message_of;
using testing::Script;
using testing::single_bytes_each_interrupted_first;
using testing::Step;

constexpr int kFd = 1;

TEST(BufferedFdSinkFaults, GathersPiecesUntilFlushAndPassesLargeOnesStraightOn) {
  FakeSysCalls sys;
  sys.capture(kFd);
  BufferedFdSink sink(sys, kFd);
  ASSERT_TRUE(sink.write("key: ").ok());
  ASSERT_TRUE(sink.write("value\n").ok());
  EXPECT_EQ(sys.write_calls(), 0);
  const std::string large(BufferedFdSink::kBufferSize, 'x');
  ASSERT_TRUE(sink.write(large).ok());  // the pending pieces first, then the large one
  EXPECT_EQ(sys.write_calls(), 2);
  ASSERT_TRUE(sink.write("tail").ok());
  ASSERT_TRUE(sink.flush().ok());
  EXPECT_EQ(sys.write_calls(), 3);
  EXPECT_EQ(sys.captured(kFd), "key: value\n" + large + "tail");
}

TEST(BufferedFdSinkFaults, AFailedFlushIsGivenBackFromTheWriteThatCausedIt) {
  FakeSysCalls sys;
  sys.capture(kFd);
  sys.writes[kFd] = Script().then(Step::at_most(3)).otherwise(Step::fail(ENOSPC));
  BufferedFdSink sink(sys, kFd);
  ASSERT_TRUE(sink.write(std::string(BufferedFdSink::kBufferSize - 1, 'a')).ok());
  EXPECT_EQ(plain_message_of(sink.write("bc")), "No space left on device (os error 28)");
  EXPECT_EQ(sys.captured(kFd), "aaa");
}

Report image_b_report() { return decode_report(testing::image_b(), kDefaultFields); }

using testing::kImageBJsonArray;
using testing::kImageBText;

// A report goes out whole however the descriptor takes it, in one call when
// it takes everything; a refusal comes back as an output failure.
TEST(WriteReportFaults, EveryLayoutSurvivesShortWritesAndReportsRefusals) {
  struct Case {
    const char* name;
    bool json;
    bool values_only;
    Script writes;
    std::string reached;
    std::string message;  // empty: success
  };
  const Case cases[] = {
      {"text at once", false, false, {}, kImageBText, ""},
      {"text in single interrupted bytes", false, false, single_bytes_each_interrupted_first(118),
       kImageBText, ""},
      {"json array in short writes", true, true, Script().otherwise(Step::at_most(7)),
       kImageBJsonArray, ""},
      {"text would block", false, false, Script().then(Step::fail(EAGAIN)), "",
       "Resource temporarily unavailable (os error 11)"},
      {"json full after 20 bytes", true, true,
       Script().then(Step::at_most(20)).otherwise(Step::fail(ENOSPC)),
       std::string(kImageBJsonArray).substr(0, 20), "No space left on device (os error 28)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysCalls sys;
    sys.capture(kFd);
    sys.writes[kFd] = c.writes;
    auto written = write_report(image_b_report(), Layout{c.json, c.values_only}, sys, kFd);
    EXPECT_EQ(sys.captured(kFd), c.reached);
    if (c.message.empty()) {
      EXPECT_TRUE(written.ok());
      continue;
    }
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().error.plain_message(), c.message);
  }
  FakeSysCalls sys;
  sys.capture(kFd);
  ASSERT_TRUE(write_report(image_b_report(), Layout{}, sys, kFd).ok());
  EXPECT_EQ(sys.write_calls(), 1);
}

}  // namespace
}  // namespace tarn
