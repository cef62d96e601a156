// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include "fuse_images.h"
#include "nvmem/fuse_image.h"
#include "temp_dir.h"

namespace tarn {
namespace {

// Runs read_fuse_image through real_sys_calls() on files in a temporary directory and compares the
// image bytes or the whole error text. file_of writes a file and gives its path. description_of
// turns a result into text that stays empty on success, so a read that succeeds where a failure is
// expected fails the comparison as well. dir_ is bound from temp_, so temp_ must stay declared
// before it.
class ReadFuseImage : public ::testing::Test {
 protected:
  std::string file_of(const std::string& name, const std::string& bytes) const {
    return temp_.write_file(name, bytes);
  }

  static std::string description_of(const Result<FuseImage, NvmemError>& result) {
    std::string text;
    if (!result.ok()) result.error().describe(text);
    return text;
  }

  testing::TempDir temp_;
  const std::string& dir_ = temp_.path();
};

TEST_F(ReadFuseImage, TakesExactlyTheFirst256Bytes) {
  const std::string bytes = testing::image_bytes(testing::image_a());
  // The exact image comes first, then the same bytes with a tail; both must give the same image,
  // so extra length is no error.
  for (const std::string& contents : {bytes, bytes + "trailing bytes never read"}) {
    auto image = read_fuse_image(file_of("fuses.bin", contents), real_sys_calls());
    ASSERT_TRUE(image.ok()) << description_of(image);
    EXPECT_EQ(image.value().bytes, testing::image_a().bytes);
  }
}

TEST_F(ReadFuseImage, ShortFilesEndWithoutThePath) {
  // Nothing, one byte, and one byte less than a full image: all must end in the same message.
  for (const std::size_t size : {0u, 1u, 255u}) {
    auto image = read_fuse_image(file_of("short.bin", std::string(size, '\x5a')), real_sys_calls());
    EXPECT_EQ(description_of(image),
              R"(ReadFile(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))")
        << size;
  }
}

TEST_F(ReadFuseImage, OpenFailuresNameThePath) {
  const std::string missing = dir_ + "/missing.bin";
  // Longer than the stack copy of the path, so it takes the heap copy.
  const std::string long_missing = dir_ + "/" + std::string(200, 'd') + "/" + std::string(200, 'f');
  const std::string file = file_of("plain", "x");
  struct Case {
    std::string path;
    std::string description;
  };
  // Linux lets a directory be opened for reading and refuses the read itself with EISDIR (21),
  // which is why the last description carries no path.
  const Case cases[] = {
      {missing,
       "ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) "
       "occurred with path `" +
           missing + "`\" })"},
      {long_missing,
       "ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os "
       "error 2) occurred with path `" +
           long_missing + "`\" })"},
      {file + "/x",
       "ReadFile(Custom { kind: NotADirectory, error: \"Not a directory (os error 20) "
       "occurred with path `" +
           file + "/x`\" })"},
      {dir_, R"(ReadFile(Os { code: 21, kind: IsADirectory, message: "Is a directory" }))"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(description_of(read_fuse_image(c.path, real_sys_calls())), c.description);
}

TEST_F(ReadFuseImage, RelativePathsAreShownBelowTheWorkingDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // At the root the working directory already ends in a slash, and adding another would give
  // "//no-such-dir".
  const std::string shown = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
  EXPECT_EQ(description_of(read_fuse_image("no-such-dir/fuses.bin", real_sys_calls())),
            "ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) "
            "occurred with path `" +
                shown + "no-such-dir/fuses.bin`\" })");
  // An empty path adds nothing to the prefix: from /tmp it is shown as "/tmp/".
  EXPECT_EQ(description_of(read_fuse_image("", real_sys_calls())),
            "ReadFile(Custom { kind: NotFound, error: \"No such file or directory (os error 2) "
            "occurred with path `" +
                shown + "`\" })");
}

TEST_F(ReadFuseImage, ANulBytePathIsRefusedBeforeAnySystemCall) {
  // The length 4 is needed because a string made from the literal alone would stop at the NUL and
  // hold just "/a".
  const std::string path = dir_ + std::string("/a\0b", 4);
  EXPECT_EQ(description_of(read_fuse_image(path, real_sys_calls())),
            "ReadFile(Custom { kind: InvalidInput, error: \"file name contained an unexpected NUL "
            "byte occurred with path `" +
                dir_ + "/a\\0b`\" })");
}

}  // namespace
}  // namespace tarn
