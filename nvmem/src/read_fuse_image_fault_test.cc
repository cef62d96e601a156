// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The fuse reader under interrupted calls, short reads and device errors that
// a real nvmem file produces only now and then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fake_sys_calls.h"
#include "fuse_images.h"
#include "nvmem/fuse_image.h"
#include "scratch_file.h"

namespace tarn {
namespace {

using testing::FakeSysCalls;
using testing::Script;
using testing::Step;

constexpr const char* kEio =
    R"(ReadFile(Os { code: 5, kind: Uncategorized, message: "Input/output error" }))";
constexpr const char* kShort =
    R"(ReadFile(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))";

// Each read preceded by an interrupted one, every read one byte long.
Script interrupted_single_bytes() {
  Script script;
  for (std::size_t i = 0; i < kFuseImageSize; ++i) {
    script.then(Step::fail(EINTR)).then(Step::at_most(1));
  }
  return script;
}

std::string description_of(const Result<FuseImage, NvmemError>& result) {
  std::string text;
  if (!result.ok()) result.error().describe(text);
  return text;
}

struct ReadCase {
  const char* name;
  Script opens;
  Script reads;
  std::size_t file_size;    // of image_a's bytes, cut or padded
  std::string description;  // empty: the whole image_a comes back
};

TEST(ReadFuseImageFaults, InterruptionsAndShortReadsAreCompletedAndFailuresPassedOn) {
  const ReadCase cases[] = {
      {"open interrupted three times", Script().then(Step::fail(EINTR), 3), {}, 256, ""},
      {"one byte per read", {}, Script().otherwise(Step::at_most(1)), 256, ""},
      {"every read interrupted first", {}, interrupted_single_bytes(), 256, ""},
      {"reads of 100, 100, 56", {}, Script().then(Step::at_most(100), 2), 300, ""},
      {"EIO after 10 bytes",
       {},
       Script().then(Step::at_most(10)).otherwise(Step::fail(EIO)),
       256,
       kEio},
      {"EIO after 10 single bytes",
       {},
       Script().then(Step::at_most(1), 10).otherwise(Step::fail(EIO)),
       256,
       kEio},
      {"EIO on the first read", {}, Script().then(Step::fail(EIO)), 256, kEio},
      {"EAGAIN after interruptions",
       {},
       Script().then(Step::fail(EINTR), 5).then(Step::fail(EAGAIN)),
       256,
       R"(ReadFile(Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" }))"},
      {"short file in single bytes", {}, Script().otherwise(Step::at_most(1)), 100, kShort},
      {"short file, interrupted", {}, interrupted_single_bytes(), 255, kShort},
      {"empty file", {}, {}, 0, kShort},
  };
  const std::string image = testing::image_bytes(testing::image_a());
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string contents = image;
    contents.resize(c.file_size, '\x5a');
    const testing::ScratchFile file(contents);
    FakeSysCalls sys;
    sys.opens = c.opens;
    sys.reads = c.reads;
    auto result = read_fuse_image(file.path(), sys);
    EXPECT_EQ(description_of(result), c.description);
    if (c.description.empty()) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(result.value().bytes, testing::image_a().bytes);
    }
    EXPECT_TRUE(sys.open_descriptors().empty());
    EXPECT_EQ(sys.close_calls(), 1);
    EXPECT_EQ(sys.stray_closes(), 0);
  }
}

TEST(ReadFuseImageFaults, ReadsNoMoreThanTheImageAndNothingAfterAFailure) {
  const testing::ScratchFile file(std::string(1024, '\x01'));
  FakeSysCalls sys;
  sys.reads = Script().otherwise(Step::at_most(1));
  ASSERT_TRUE(read_fuse_image(file.path(), sys).ok());
  EXPECT_EQ(sys.read_calls(), 256);

  FakeSysCalls failing;
  failing.reads = Script().then(Step::at_most(10)).then(Step::fail(EIO));
  EXPECT_EQ(description_of(read_fuse_image(file.path(), failing)), kEio);
  EXPECT_EQ(failing.read_calls(), 2);
}

TEST(ReadFuseImageFaults, OpenFailuresNameThePathAndLeaveNothingToClose) {
  const testing::ScratchFile file("");
  struct Case {
    const char* name;
    Script opens;
    std::string description;
  };
  const Case cases[] = {
      {"permission denied after interruptions",
       Script().then(Step::fail(EINTR), 3).then(Step::fail(EACCES)),
       "ReadFile(Custom { kind: PermissionDenied, error: \"Permission denied (os error 13) "
       "occurred with path `" +
           file.path() + "`\" })"},
      {"too many open files", Script().then(Step::fail(EMFILE)),
       "ReadFile(Custom { kind: Uncategorized, error: \"Too many open files (os error 24) "
       "occurred with path `" +
           file.path() + "`\" })"},
      {"device gone", Script().then(Step::fail(ENXIO)),
       "ReadFile(Custom { kind: Uncategorized, error: \"No such device or address (os error 6) "
       "occurred with path `" +
           file.path() + "`\" })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysCalls sys;
    sys.opens = c.opens;
    EXPECT_EQ(description_of(read_fuse_image(file.path(), sys)), c.description);
    EXPECT_EQ(sys.read_calls(), 0);
    EXPECT_EQ(sys.close_calls(), 0);
  }
}

// A relative path is shown below the working directory; when the system
// cannot tell the working directory, it is shown as given.
TEST(ReadFuseImageFaults, RelativePathsSurviveAFailingWorkingDirectoryLookup) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string below = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
  const std::string missing = "no-such-dir/fuses.bin";
  const auto not_found = [](const std::string& shown) {
    return "ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) "
           "occurred with path `" +
           shown + "`\" })";
  };
  struct Case {
    const char* name;
    Script getcwds;
    std::string description;
  };
  const Case cases[] = {
      {"buffer too small twice", Script().then(Step::fail(ERANGE), 2), not_found(below + missing)},
      {"directory removed", Script().then(Step::fail(ENOENT)), not_found(missing)},
      {"too small, then removed", Script().then(Step::fail(ERANGE)).then(Step::fail(ENOENT)),
       not_found(missing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysCalls sys;
    sys.getcwds = c.getcwds;
    EXPECT_EQ(description_of(read_fuse_image(missing, sys)), c.description);
    EXPECT_TRUE(sys.open_descriptors().empty());
  }
}

}  // namespace
}  // namespace tarn
