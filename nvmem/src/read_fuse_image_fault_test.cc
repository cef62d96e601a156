// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// The fuse reader under interrupted calls, short reads and device errors that
// a real nvmem file produces only now and then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_sys_calls.h"
#include "fuse_images.h"
#include "nvmem/fuse_image.h"
#include "temp_dir.h"

namespace tarn {
namespace {

using testing::FakeSysCalls;
using testing::Script;
using testing::Step;

// Read failures carry no path: read_fuse_image passes them on unchanged, and only open failures go
// through annotate_open_failure.
constexpr const char* kEio =
    R"(ReadFile(Os { code: 5, kind: Uncategorized, message: "Input/output error" }))";
// The reader makes this error itself when read returns 0 before 256 bytes are in. No system call
// failed, so there is no error code to show.
constexpr const char* kShort =
    R"(ReadFile(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))";

// Each read preceded by an interrupted one, every read one byte long.
Script interrupted_single_bytes() {
  Script script;
  // A full image takes 512 steps. An interrupted read leaves the fill position where it was, so
  // each pair of steps advances it by one byte.
  for (std::size_t i = 0; i < kFuseImageSize; ++i) {
    script.then(Step::fail(EINTR)).then(Step::at_most(1));
  }
  return script;
}

// Success gives an empty text, which is why an empty description in a ReadCase stands for a read
// that must succeed.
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
  // Only EINTR is retried; EIO and EAGAIN end the read at once, and bytes already read are dropped
  // with the image. In the 100, 100, 56 case the file has 300 bytes, so the last read is held to
  // 56 by the reader's own count of what is still wanted, not by the end of the file.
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
    // A size of 300 adds 44 filler bytes behind the image, which must not show in the result;
    // sizes below 256 cut the image short.
    contents.resize(c.file_size, '\x5a');
    const testing::TempDir dir;
    const std::string file = dir.write_file("fuses.bin", contents);
    FakeSysCalls sys;
    sys.opens = c.opens;
    sys.reads = c.reads;
    auto result = read_fuse_image(file, sys);
    EXPECT_EQ(description_of(result), c.description);
    if (c.description.empty()) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(result.value().bytes, testing::image_a().bytes);
    }
    EXPECT_TRUE(sys.open_descriptors().empty());
    // One close is expected on success and on failure alike, since OpenFile closes in its
    // destructor. Interrupted opens add none, because they gave no descriptor.
    EXPECT_EQ(sys.close_calls(), 1);
    EXPECT_EQ(sys.stray_closes(), 0);
  }
}

TEST(ReadFuseImageFaults, ReadsNoMoreThanTheImageAndNothingAfterAFailure) {
  const testing::TempDir dir;
  const std::string file = dir.write_file("fuses.bin", std::string(1024, '\x01'));
  FakeSysCalls sys;
  sys.reads = Script().otherwise(Step::at_most(1));
  ASSERT_TRUE(read_fuse_image(file, sys).ok());
  // At one byte per read, 256 calls fill the image. The loop ends there, with no further read to
  // look for the end of the file.
  EXPECT_EQ(sys.read_calls(), 256);

  FakeSysCalls failing;
  failing.reads = Script().then(Step::at_most(10)).then(Step::fail(EIO));
  EXPECT_EQ(description_of(read_fuse_image(file, failing)), kEio);
  // The first read brings 10 bytes and the second fails with EIO, which must not be tried again.
  EXPECT_EQ(failing.read_calls(), 2);
}

TEST(ReadFuseImageFaults, OpenFailuresNameThePathAndLeaveNothingToClose) {
  const testing::TempDir dir;
  // The file exists, so the failures below come from the scripted opens and not from the file
  // system.
  const std::string file = dir.write_file("fuses.bin", "");
  struct Case {
    const char* name;
    Script opens;
    std::string description;
  };
  // An annotated failure keeps its kind but becomes a custom error, so the system's code survives
  // only inside the message, as in "(os error 13)".
  const Case cases[] = {
      {"permission denied after interruptions",
       Script().then(Step::fail(EINTR), 3).then(Step::fail(EACCES)),
       "ReadFile(Custom { kind: PermissionDenied, error: \"Permission denied (os error 13) "
       "occurred with path `" +
           file + "`\" })"},
      {"too many open files", Script().then(Step::fail(EMFILE)),
       "ReadFile(Custom { kind: Uncategorized, error: \"Too many open files (os error 24) "
       "occurred with path `" +
           file + "`\" })"},
      {"device gone", Script().then(Step::fail(ENXIO)),
       "ReadFile(Custom { kind: Uncategorized, error: \"No such device or address (os error 6) "
       "occurred with path `" +
           file + "`\" })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysCalls sys;
    sys.opens = c.opens;
    EXPECT_EQ(description_of(read_fuse_image(file, sys)), c.description);
    EXPECT_EQ(sys.read_calls(), 0);
    // A failed open returns before an OpenFile is made, so nothing may be read or closed.
    EXPECT_EQ(sys.close_calls(), 0);
  }
}

// A relative path is shown below the working directory. An interrupted
// lookup is repeated; a buffer too small is doubled from 256 bytes up to
// 64 KiB. When the system cannot tell the working directory, or its name
// needs more than that, the path is shown as given.
TEST(ReadFuseImageFaults, RelativePathsSurviveAFailingWorkingDirectoryLookup) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A slash is added only if the directory does not already end in one, as annotate_open_failure
  // does; for "/" the result stays "/" and not "//".
  const std::string below = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
  // The open is not scripted in this test: it fails with ENOENT because the working directory has
  // no such subdirectory.
  const std::string missing = "no-such-dir/fuses.bin";
  const auto not_found = [](const std::string& shown) {
    return "ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) "
           "occurred with path `" +
           shown + "`\" })";
  };
  const std::vector<std::size_t> doubling = {256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
  struct Case {
    const char* name;
    Script getcwds;
    std::string description;
    std::vector<std::size_t> sizes;  // of the buffer, one per getcwd call
  };
  // An interrupted call is repeated at the same size, and only ERANGE doubles the buffer: too
  // small, interrupted, too small gives 256, 512, 512, 1024. Eight ERANGE results lead to a ninth
  // call at 65536, which succeeds. A ninth ERANGE ends the search, because the buffer is then at
  // its limit. Other errors, such as ENOENT, end it at whatever size was reached.
  const Case cases[] = {
      {"found at once", {}, not_found(below + missing), {256}},
      {"interrupted three times",
       Script().then(Step::fail(EINTR), 3),
       not_found(below + missing),
       {256, 256, 256, 256}},
      {"too small twice",
       Script().then(Step::fail(ERANGE), 2),
       not_found(below + missing),
       {256, 512, 1024}},
      {"too small, interrupted, too small",
       Script().then(Step::fail(ERANGE)).then(Step::fail(EINTR)).then(Step::fail(ERANGE)),
       not_found(below + missing),
       {256, 512, 512, 1024}},
      {"too small up to the last size", Script().then(Step::fail(ERANGE), 8),
       not_found(below + missing), doubling},
      {"too small even at the last size", Script().otherwise(Step::fail(ERANGE)),
       not_found(missing), doubling},
      {"directory removed", Script().then(Step::fail(ENOENT)), not_found(missing), {256}},
      {"too small, then removed",
       Script().then(Step::fail(ERANGE)).then(Step::fail(ENOENT)),
       not_found(missing),
       {256, 512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysCalls sys;
    sys.getcwds = c.getcwds;
    EXPECT_EQ(description_of(read_fuse_image(missing, sys)), c.description);
    // Comparing the whole list checks the number of calls as well as the size passed to each.
    EXPECT_EQ(sys.getcwd_sizes(), c.sizes);
    EXPECT_TRUE(sys.open_descriptors().empty());
  }
}

// An absolute path needs no working directory.
TEST(ReadFuseImageFaults, AbsolutePathsDoNotAskForTheWorkingDirectory) {
  const testing::TempDir dir;
  FakeSysCalls sys;
  // The directory exists but the file was never written, so the open itself reports ENOENT. The
  // leading slash makes annotate_open_failure skip the lookup.
  const std::string missing = dir.path() + "/missing";
  EXPECT_EQ(description_of(read_fuse_image(missing, sys)),
            "ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) "
            "occurred with path `" +
                missing + "`\" })");
  EXPECT_TRUE(sys.getcwd_sizes().empty());
}

}  // namespace
}  // namespace tarn
