// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "e2e_expected.h"
#include "fuse_images.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace tarn::testing {
namespace {

const std::string kIsADirectoryLine =
    read_file_line("Os { code: 21, kind: IsADirectory, message: \"Is a directory\" }");
const std::string kInputOutputLine =
    read_file_line("Os { code: 5, kind: Uncategorized, message: \"Input/output error\" }");

ToolOutcome run_on_path(const std::string& path, const std::string& working_directory) {
  return run_tool({.args = {"--nvmem", path}, .working_directory = working_directory});
}

TEST(ReadImage, TakesTheFirst256Bytes) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string path;
    Reports reports;
  };
  const Case cases[] = {
      {"exactly 256 bytes", dir.write_file("b.bin", image_bytes(image_b())), kReportsB},
      {"257 bytes", dir.write_file("a.bin", image_bytes(image_a()) + "\xff"), kReportsA},
      {"64 KiB",
       dir.write_file("burnt.bin", image_bytes(image_all_burnt()) + std::string(65280, '\0')),
       kReportsAllBurnt},
      {"a character device", "/dev/zero", kReportsUnburnt},
      {"a path of 500 bytes and more",
       dir.write_file(deep_directories() + "fuses.bin",
                      image_bytes(image_b_with_serial(4000000000))),
       reports_b_with_serial("4000000000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_on_path(c.path, dir.path()), report(c.reports.text));
  }
}

TEST(ReadImage, ReadFailuresAreShownAsTheSystemGaveThem) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {"empty file", dir.write_file("empty.bin", ""), kShortImageLine},
      {"one byte", dir.write_file("one.bin", "\x01"), kShortImageLine},
      {"255 bytes", dir.write_file("short.bin", image_bytes(image_b()).substr(0, 255)),
       kShortImageLine},
      {"a directory", dir.make_directory("dir"), kIsADirectoryLine},
      {"the working directory", ".", kIsADirectoryLine},
      {"the root directory", "/", kIsADirectoryLine},
      // Offset 0 of a process's memory is never mapped.
      {"unmapped memory", "/proc/self/mem", kInputOutputLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_on_path(c.path, dir.path()), diagnostic(c.line));
  }
}

// Feeds a FIFO in pieces, the way a slow driver hands out its data. Waits
// for the reader to open the FIFO, writes each piece after a pause, then
// closes it or keeps it open until the test is done. The writer is a process
// of its own, not a thread: run_tool forks the tool, and a fork while another
// thread runs can hang under qemu-user, where the cross suites run.
class FifoWriter {
 public:
  FifoWriter(const std::string& path, const std::vector<std::string>& pieces, bool keep_open)
      : path_(path) {
    int done[2];
    if (pipe2(done, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(done[1]);
      feed(pieces, keep_open, done[0]);
      _exit(0);
    }
    close(done[0]);
    done_ = done[1];
  }

  ~FifoWriter() {
    // Tells a writer that keeps the FIFO open that the test is done.
    if (done_ >= 0) close(done_);
    // Should the tool never have opened the FIFO, the writer still waits in
    // open(); a reader of our own lets it through.
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pid_ > 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (reader >= 0) close(reader);
  }

  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  void feed(const std::vector<std::string>& pieces, bool keep_open, int done) const {
    // A reader that left early must not end the writer with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (const std::string& piece : pieces) {
      usleep(20 * 1000);
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
    }
    // Bounded, so that a tool waiting for the end of the file cannot hang
    // the suite: the test closing its end of `done` ends the wait.
    if (keep_open) {
      pollfd until_done = {done, POLLIN, 0};
      poll(&until_done, 1, 5000);
    }
    close(fd);
  }

  std::string path_;
  pid_t pid_ = -1;
  int done_ = -1;
};

TEST(ReadImage, FifoFedInShortWrites) {
  const std::string image = image_bytes(image_b());
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool keep_open;
    Expected want;
  };
  const Case cases[] = {
      {"256 bytes, writer stays",
       {image.substr(0, 100), image.substr(100, 100), image.substr(200)},
       true,
       report(kReportsB.text)},
      {"256 bytes, writer leaves",
       {image.substr(0, 100), image.substr(100, 100), image.substr(200)},
       false,
       report(kReportsB.text)},
      {"256 bytes a byte at a time at the end",
       {image.substr(0, 254), image.substr(254, 1), image.substr(255)},
       true,
       report(kReportsB.text)},
      {"200 bytes, then the end",
       {image.substr(0, 100), image.substr(100, 100)},
       false,
       diagnostic(kShortImageLine)},
      {"nothing, then the end", {}, false, diagnostic(kShortImageLine)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string fifo = dir.make_fifo("nvmem");
    ToolOutcome outcome;
    {
      const FifoWriter writer(fifo, c.pieces, c.keep_open);
      outcome = run_on_path(fifo, dir.path());
    }
    expect_outcome(outcome, c.want);
  }
}

}  // namespace
}  // namespace tarn::testing
