// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "e2e_expected.h"
#include "fuse_images.h"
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
    FieldValues values;
  };
  const Case cases[] = {
      {"exactly 256 bytes", dir.write_file("b.bin", image_bytes(image_b())), kValuesB},
      {"257 bytes", dir.write_file("a.bin", image_bytes(image_a()) + "\xff"), kValuesA},
      {"64 KiB", dir.write_file("c.bin", image_bytes(image_c()) + std::string(65280, '\0')),
       kValuesC},
      {"a character device", "/dev/zero", kValuesD},
      {"a path of 500 bytes and more",
       dir.write_file(deep_directories() + "fuses.bin",
                      image_bytes(image_b_with_serial(4000000000))),
       values_b_with_serial("4000000000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_on_path(c.path, dir.path()), report(render(all(c.values), Layout::Text)));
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
// closes it or keeps it open until the test is done.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::vector<std::string> pieces, bool keep_open)
      : path_(std::move(path)),
        thread_([this, pieces = std::move(pieces), keep_open] { feed(pieces, keep_open); }) {}

  ~FifoWriter() {
    done_.set_value();
    // Should the tool never have opened the FIFO, the writer still waits in
    // open(); a reader of our own lets it through.
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (reader >= 0) close(reader);
  }

 private:
  void feed(const std::vector<std::string>& pieces, bool keep_open) {
    // A reader that left early must not kill the test with SIGPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (const std::string& piece : pieces) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
    }
    // Bounded, so that a tool waiting for the end of the file cannot hang
    // the suite.
    if (keep_open) done_future_.wait_for(std::chrono::seconds(5));
    close(fd);
  }

  std::string path_;
  std::promise<void> done_;
  std::shared_future<void> done_future_ = done_.get_future().share();
  std::thread thread_;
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
       report(render(all(kValuesB), Layout::Text))},
      {"256 bytes, writer leaves",
       {image.substr(0, 100), image.substr(100, 100), image.substr(200)},
       false,
       report(render(all(kValuesB), Layout::Text))},
      {"256 bytes a byte at a time at the end",
       {image.substr(0, 254), image.substr(254, 1), image.substr(255)},
       true,
       report(render(all(kValuesB), Layout::Text))},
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
