// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Runs the built tool as a child process with its arguments, environment,
// working directory and standard descriptors under the test's control.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace tarn::testing {

enum class StdoutTarget {
  Capture,     // a pipe the test reads
  Closed,      // descriptor 1 closed when the tool starts
  BrokenPipe,  // a pipe whose reader has already gone
  DevFull,     // /dev/full: every write fails with ENOSPC
};

enum class StderrTarget {
  Capture,  // a pipe the test reads
  Closed,   // descriptor 2 closed when the tool starts (as close_stderr)
  DevFull,  // /dev/full: every write fails with ENOSPC
};

struct ToolInvocation {
  std::string argv0 = "tarn-info";
  std::vector<std::string> args;
  std::optional<std::string> rootfs_base;  // unset when empty
  std::string working_directory;           // inherited when empty
  StdoutTarget stdout_target = StdoutTarget::Capture;
  bool close_stdin = false;
  bool close_stderr = false;
  std::optional<uid_t> run_as;  // drop to this user and group id, no other groups
  StderrTarget stderr_target = StderrTarget::Capture;
  // Removes working_directory (which must be empty) after changing into it,
  // so the tool runs in a directory that no longer has a name.
  bool remove_working_directory = false;
  // Another copy of the built tool to run; the built one when empty.
  std::string executable;
};

// The built tool's path.
std::string built_tool();

struct ToolOutcome {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when the tool did not exit normally
};

ToolOutcome run_tool(const ToolInvocation& invocation);

}  // namespace tarn::testing
