// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_expected.h"
#include "fuse_images.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace tarn::testing {
namespace {

// Starts the tool with standard streams that are closed, broken or full, and checks what still
// gets out and which status it ends with. One table pairs a complete ToolInvocation with the
// expected streams and status, and one loop runs it. A closed stream is passed over and leaves the
// status as it was, while a failed write to an open one ends in 101.
const std::string kBrokenPipe = "failed printing to stdout: Broken pipe (os error 32)\n";
const std::string kDeviceFull =
    "failed printing to stdout: No space left on device (os error 28)\n";

// The standard descriptors the tool may be started with, and what it can
// still do with them.
TEST(OutputFailure, StandardDescriptors) {
  TempDir dir;
  const std::string image = dir.write_file("fuses.bin", image_bytes(image_b()));
  const std::string missing = dir.path() + "/missing.bin";
  std::vector<std::string> many = {"--nvmem", image};
  // Each line of the text report, "mac_addr: 00:12:34:56:78:9a" and its line end, is 28 bytes, so
  // 2000 of them make 56000. The failure must still be reported just once.
  for (int i = 0; i < 2000; ++i) many.push_back("mac_addr");
  struct Case {
    const char* name;
    // Closing a descriptor frees its number, and open() returns the lowest free one, so a file the
    // tool opens could land on 0, 1 or 2. The closed cases check that the outcome holds
    // regardless.
    ToolInvocation invocation;
    Expected want;
  };
  const std::string text = kReportsB.text;
  // The broken pipe cases need the write to return an error: a tool killed by SIGPIPE would print
  // no message. A failing read or a usage error writes nothing to stdout, so it keeps its status
  // of 1 or 2 even when stdout is broken or full.
  const Case cases[] = {
      {"stdout closed",
       {.args = {"--nvmem", image}, .stdout_target = StdoutTarget::Closed},
       {"", "", 0}},
      {"stdout closed, JSON",
       {.args = {"--nvmem", image, "--json"}, .stdout_target = StdoutTarget::Closed},
       {"", "", 0}},
      {"stdin closed", {.args = {"--nvmem", image}, .close_stdin = true}, report(text)},
      {"stdin and stdout closed",
       {.args = {"--nvmem", image}, .stdout_target = StdoutTarget::Closed, .close_stdin = true},
       {"", "", 0}},
      {"stderr closed, report", {.args = {"--nvmem", image}, .close_stderr = true}, report(text)},
      {"stderr closed, failing read",
       {.args = {"--nvmem", missing}, .close_stderr = true},
       {"", "", 1}},
      {"stderr closed via target, failing read",
       {.args = {"--nvmem", missing}, .stderr_target = StderrTarget::Closed},
       {"", "", 1}},
      {"stderr closed, usage error", {.args = {"--nvmem"}, .close_stderr = true}, {"", "", 2}},
      {"broken pipe",
       {.args = {"--nvmem", image}, .stdout_target = StdoutTarget::BrokenPipe},
       {"", kBrokenPipe, 101}},
      {"broken pipe, JSON",
       {.args = {"--nvmem", image, "--json"}, .stdout_target = StdoutTarget::BrokenPipe},
       {"", kBrokenPipe, 101}},
      {"broken pipe, many blocks",
       {.args = many, .stdout_target = StdoutTarget::BrokenPipe},
       {"", kBrokenPipe, 101}},
      {"broken pipe, failing read",
       {.args = {"--nvmem", missing}, .stdout_target = StdoutTarget::BrokenPipe},
       diagnostic(not_found_line(missing))},
      {"/dev/full",
       {.args = {"--nvmem", image}, .stdout_target = StdoutTarget::DevFull},
       {"", kDeviceFull, 101}},
      {"/dev/full, JSON",
       {.args = {"--nvmem", image, "--json", "--plain"}, .stdout_target = StdoutTarget::DevFull},
       {"", kDeviceFull, 101}},
      {"/dev/full, usage error",
       {.args = {"\xff"}, .stdout_target = StdoutTarget::DevFull},
       {"", "argument 1 is not valid UTF-8\n", 2}},
      // Neither the diagnostic nor the word about the failure can be written.
      {"stderr /dev/full, failing read",
       {.args = {"--nvmem", missing}, .stderr_target = StderrTarget::DevFull},
       {"", "", 101}},
      {"stderr /dev/full, usage error",
       {.args = {"--nvmem"}, .stderr_target = StderrTarget::DevFull},
       {"", "", 101}},
      {"stderr /dev/full, report",
       {.args = {"--nvmem", image}, .stderr_target = StderrTarget::DevFull},
       report(text)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_tool(c.invocation), c.want);
  }
}

}  // namespace
}  // namespace tarn::testing
