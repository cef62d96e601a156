// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A whole run with its system calls scripted and its standard output and
// error kept in memory: the exit status and the exact text on each stream
// for every way the fuse file or the output can fail.
#include "tarn-info/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_sys_calls.h"
#include "fuse_images.h"
#include "temp_dir.h"

namespace tarn {
namespace {

using testing::FakeSysCalls;
using testing::Script;
using testing::Step;

using testing::kImageBText;
// Each RunCase pairs scripts for open, read and the two output streams with the expected text and
// exit status. The one test gives every case a new FakeSysCalls, loads the scripts into it, calls
// run() in this process and compares what was captured. It also checks that no descriptor is left
// open, whichever way the run ended.
const std::string& kImageBJson = testing::kImageBJsonObject;
// A failed read is reported with its error code and no path, whereas a failed open, as in the
// "open refused" case, names the file.
constexpr const char* kEioLine =
    "NVMem(ReadFile(Os { code: 5, kind: Uncategorized, message: \"Input/output error\" }))\n";

// Interrupted once before every call, and never more than `bytes` a call.
Script interrupted_and_short(std::size_t calls, std::size_t bytes) {
  Script script;
  // Each round adds two steps, a failure and a short call. For example, 20 rounds of 9 bytes cover
  // at most 180 bytes; calls after that are still short but no longer interrupted.
  for (std::size_t i = 0; i < calls; ++i) script.then(Step::fail(EINTR)).then(Step::at_most(bytes));
  return script.otherwise(Step::at_most(bytes));
}

// The table fills these members by position, so their order matters. An empty Script is used where
// a case plans no fault for that call.
struct RunCase {
  const char* name;
  std::vector<std::string> args;  // after the program's name; "FUSES" is the fuse file
  Script opens;
  Script reads;
  Script stdout_writes;
  Script stderr_writes;
  // Includes the bytes accepted before a failure, such as the first 30 of the JSON text.
  std::string out;
  // May contain `FUSES` in backquotes where the message names the fuse file; the loop puts in the
  // real path.
  std::string err;
  int status;
};

// EINTR is retried, while EAGAIN ends the output like any other error. A failed read or open gives
// the diagnostic status, but once a stream refuses its text the status becomes kExitPrintFailure,
// even if the run was already failing for another reason.
TEST(RunFaults, ExitStatusAndStreamsForEveryFault) {
  // When standard error breaks during a diagnostic, a second message about the stream is tried and
  // its own failure is ignored. If the stream recovers, that message follows whatever was already
  // written: with 6 bytes accepted, "NVMem(" is directly followed by "failed printing to stderr".
  // If it keeps refusing, nothing more appears and only the exit status tells.
  const RunCase cases[] = {
      {"interrupted everywhere, one byte at a time",
       {"--nvmem", "FUSES"},
       Script().then(Step::fail(EINTR), 3),
       interrupted_and_short(256, 1),
       interrupted_and_short(118, 1),
       {},
       kImageBText,
       "",
       kExitReport},
      {"json in short writes",
       {"--json", "--nvmem", "FUSES"},
       {},
       Script().otherwise(Step::at_most(16)),
       interrupted_and_short(20, 9),
       {},
       kImageBJson,
       "",
       kExitReport},
      {"read EIO after 10 bytes",
       {"--nvmem", "FUSES"},
       {},
       Script().then(Step::at_most(10)).otherwise(Step::fail(EIO)),
       {},
       {},
       "",
       kEioLine,
       kExitDiagnostic},
      {"diagnostic in interrupted single bytes",
       {"--nvmem", "FUSES"},
       {},
       Script().then(Step::fail(EIO)),
       {},
       interrupted_and_short(200, 1),
       "",
       kEioLine,
       kExitDiagnostic},
      {"open refused",
       {"--nvmem", "FUSES"},
       Script().then(Step::fail(EINTR)).then(Step::fail(EACCES)),
       {},
       {},
       {},
       "",
       "NVMem(ReadFile(Custom { kind: PermissionDenied, error: \"Permission denied (os error 13) "
       "occurred with path `FUSES`\" }))\n",
       kExitDiagnostic},
      {"stdout would block",
       {"--nvmem", "FUSES"},
       {},
       {},
       Script().then(Step::fail(EINTR)).then(Step::fail(EAGAIN)),
       {},
       "",
       "failed printing to stdout: Resource temporarily unavailable (os error 11)\n",
       kExitPrintFailure},
      {"stdout full after 30 bytes",
       {"--json", "--nvmem", "FUSES"},
       {},
       {},
       Script().then(Step::at_most(30)).otherwise(Step::fail(ENOSPC)),
       {},
       std::string(kImageBJson).substr(0, 30),
       "failed printing to stdout: No space left on device (os error 28)\n",
       kExitPrintFailure},
      {"stdout reader gone",
       {"--plain", "--nvmem", "FUSES"},
       {},
       {},
       Script().then(Step::fail(EPIPE)),
       {},
       "",
       "failed printing to stdout: Broken pipe (os error 32)\n",
       kExitPrintFailure},
      {"stdout takes nothing",
       {"--nvmem", "FUSES"},
       {},
       {},
       Script().then(Step::at_most(0)),
       {},
       "",
       "failed printing to stdout: failed to write whole buffer\n",
       kExitPrintFailure},
      {"stdout and stderr both refuse",
       {"--nvmem", "FUSES"},
       {},
       {},
       Script().then(Step::fail(EAGAIN)),
       Script().otherwise(Step::fail(EIO)),
       "",
       "",
       kExitPrintFailure},
      {"stderr fails once while printing the diagnostic",
       {"--nvmem", "FUSES"},
       {},
       Script().then(Step::fail(EIO)),
       {},
       Script().then(Step::fail(EIO)),
       "",
       "failed printing to stderr: Input/output error (os error 5)\n",
       kExitPrintFailure},
      {"stderr full after part of the diagnostic",
       {"--nvmem", "FUSES"},
       {},
       Script().then(Step::fail(EIO)),
       {},
       Script().then(Step::at_most(6)).then(Step::fail(ENOSPC)),
       "",
       "NVMem(failed printing to stderr: No space left on device (os error 28)\n",
       kExitPrintFailure},
      {"stderr refuses the diagnostic for good",
       {"--nvmem", "FUSES"},
       {},
       Script().then(Step::fail(EIO)),
       {},
       Script().otherwise(Step::fail(EPIPE)),
       "",
       "",
       kExitPrintFailure},
      {"usage error, interrupted",
       {"--nvmem"},
       {},
       {},
       {},
       Script().then(Step::fail(EINTR), 4),
       "",
       "--nvmem needs a path\n",
       kExitUsage},
      {"usage error, stderr refuses",
       {"\xff"},
       {},
       {},
       {},
       Script().then(Step::fail(EAGAIN)),
       "",
       "failed printing to stderr: Resource temporarily unavailable (os error 11)\n",
       kExitPrintFailure},
  };
  const testing::TempDir dir;
  const std::string file = dir.write_file("fuses.bin", testing::image_bytes(testing::image_b()));
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"tarn-info"};
    // The path of the temporary file is known only at run time, so the table holds a placeholder
    // word.
    for (const std::string& arg : c.args) words.push_back(arg == "FUSES" ? file : arg);
    std::vector<const char*> argv;
    // The pointers are taken only after words is complete. A later push_back could move the
    // strings, and with them the characters of short ones, leaving argv dangling.
    for (const std::string& word : words) argv.push_back(word.c_str());

    // A new fake for each case keeps unused steps and captured text from reaching the next one.
    FakeSysCalls sys;
    sys.capture(STDOUT_FILENO);
    sys.capture(STDERR_FILENO);
    sys.opens = c.opens;
    sys.reads = c.reads;
    sys.writes[STDOUT_FILENO] = c.stdout_writes;
    sys.writes[STDERR_FILENO] = c.stderr_writes;
    std::string err = c.err;
    if (const auto at = err.find("`FUSES`"); at != std::string::npos) {
      // Skips the opening backquote and replaces the 5 letters of FUSES, so both backquotes stay
      // around the real path.
      err.replace(at + 1, 5, file);
    }

    EXPECT_EQ(run(argv, nullptr, sys), c.status);
    EXPECT_EQ(sys.captured(STDOUT_FILENO), c.out);
    EXPECT_EQ(sys.captured(STDERR_FILENO), err);
    // The fuse file must be closed on every way out, including after a failed read.
    EXPECT_TRUE(sys.open_descriptors().empty());
    EXPECT_EQ(sys.stray_closes(), 0);
  }
}

}  // namespace
}  // namespace tarn
