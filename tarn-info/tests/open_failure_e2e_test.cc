// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "e2e_expected.h"
#include "fuse_images.h"
#include "temp_dir.h"
#include "tool_process.h"

namespace tarn::testing {
namespace {

// Runs the tool on paths it cannot open and checks that stdout stays empty, stderr holds one
// diagnostic line and the status is 1. Each test pairs paths with the line expected for them and
// gives each case its own run through run_tool and expect_outcome. The shared builders supply the
// fixed wording, so a case states little more than the path as shown. The numbers in these
// messages are Linux errno values.
const std::string kNotADirectory = "Not a directory (os error 20)";
const std::string kNameTooLong = "File name too long (os error 36)";
const std::string kPermissionDenied = "Permission denied (os error 13)";

// A relative path is shown with the working directory put in front as plain text. Dot segments
// stay, so "./missing.bin" run from /tmp/x is shown as /tmp/x/./missing.bin.
TEST(OpenFailure, NamesThePathMadeAbsolute) {
  TempDir dir;
  dir.write_file("fuses.bin", image_bytes(image_b()));
  dir.make_directory("sub");
  const std::string base = dir.path() + "/";
  // The directory's own name with its slash: for base "/tmp/x/" the search starts at index 5,
  // finds the slash at 4 and leaves "x/". Starting at the last character would find the trailing
  // slash and leave nothing.
  const std::string leaf = base.substr(base.rfind('/', base.size() - 2) + 1);
  // Linux file systems commonly cap a name at 255 bytes, so this one fails for its length, not for
  // being missing.
  const std::string long_name(300, 'a');
  const std::string deep = deep_directories();
  struct Case {
    const char* name;
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {"absolute", base + "missing.bin", not_found_line(base + "missing.bin")},
      {"relative", "missing.bin", not_found_line(base + "missing.bin")},
      {"relative below", "sub/missing.bin", not_found_line(base + "sub/missing.bin")},
      {"relative through .", "./missing.bin", not_found_line(base + "./missing.bin")},
      {"relative through ..", "../" + leaf + "missing.bin",
       not_found_line(base + "../" + leaf + "missing.bin")},
      {"relative, missing directory", "gone/missing.bin",
       not_found_line(base + "gone/missing.bin")},
      {"empty", "", not_found_line(base)},
      {"through a file", base + "fuses.bin/x",
       open_failure_line("NotADirectory", kNotADirectory, base + "fuses.bin/x")},
      {"through a file, relative", "fuses.bin/x",
       open_failure_line("NotADirectory", kNotADirectory, base + "fuses.bin/x")},
      {"name too long", base + long_name,
       open_failure_line("InvalidFilename", kNameTooLong, base + long_name)},
      {"name too long, relative", long_name,
       open_failure_line("InvalidFilename", kNameTooLong, base + long_name)},
      {"long path", base + deep + "missing.bin", not_found_line(base + deep + "missing.bin")},
      {"long path, relative", deep + "missing.bin", not_found_line(base + deep + "missing.bin")},
      {"long path, name too long", base + long_name + "/" + std::string(100, 'b'),
       open_failure_line("InvalidFilename", kNameTooLong,
                         base + long_name + "/" + std::string(100, 'b'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_tool({.args = {"--nvmem", c.path}, .working_directory = dir.path()}),
                   diagnostic(c.line));
  }
  // Without --nvmem the path depends on ROOTFS_BASE. When that is empty the path is relative, and
  // it gets the working directory in front like the others.
  SCOPED_TRACE("empty ROOTFS_BASE");
  expect_outcome(run_tool({.rootfs_base = "", .working_directory = dir.path()}),
                 diagnostic(not_found_line(base + "sys/bus/nvmem/devices/imx-ocotp0/nvmem")));
}

// Covers working directories that do not simply go in front: the root must not give a double
// slash, a removed directory leaves the path shown as given, and a name that is not UTF-8 is shown
// with replacement characters.
TEST(OpenFailure, WorkingDirectoryAsTheSystemNamesIt) {
  TempDir dir;
  if (access("/missing.bin", F_OK) == 0) GTEST_SKIP() << "/missing.bin exists on this machine";
  struct Case {
    const char* name;
    std::string working_directory;
    bool remove_it;
    std::string path;
    std::string shown;
  };
  // UTF-8 for U+FFFD. The bytes e2 82 validly begin a three-byte sequence, so together they give
  // one; ed may not be followed by a0, so ed a0 80 gives three.
  const std::string fffd = "\xef\xbf\xbd";
  const Case cases[] = {
      {"root", "/", false, "missing.bin", "/missing.bin"},
      {"root, empty path", "/", false, "", "/"},
      {"removed", dir.make_directory("removed1"), true, "missing.bin", "missing.bin"},
      {"removed, below", dir.make_directory("removed2"), true, "sub/missing.bin",
       "sub/missing.bin"},
      {"removed, empty path", dir.make_directory("removed3"), true, "", ""},
      // Each maximal ill-formed subpart of the name becomes one U+FFFD.
      {"two stray bytes", dir.make_directory("bad\xff\xfename"), false, "missing.bin",
       dir.path() + "/bad" + fffd + fffd + "name/missing.bin"},
      {"a sequence cut short",
       dir.make_directory("cut\xe2\x82"
                          "A"),
       false, "missing.bin", dir.path() + "/cut" + fffd + "A/missing.bin"},
      {"cut short at the end", dir.make_directory("end\xf0\x9f\x98"), false, "missing.bin",
       dir.path() + "/end" + fffd + "/missing.bin"},
      {"overlong", dir.make_directory("long\xc0\xaf"), false, "missing.bin",
       dir.path() + "/long" + fffd + fffd + "/missing.bin"},
      {"surrogate", dir.make_directory("sur\xed\xa0\x80"), false, "missing.bin",
       dir.path() + "/sur" + fffd + fffd + fffd + "/missing.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_tool({.args = {"--nvmem", c.path},
                             .working_directory = c.working_directory,
                             .remove_working_directory = c.remove_it}),
                   diagnostic(not_found_line(c.shown)));
  }
}

TEST(OpenFailure, PathIsQuotedOnOneLine) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string raw;
    std::string shown;
  };
  // Some literals are split because a hex escape takes in all the hex digits after it: "\xa0b"
  // would be read as one escape.
  const Case cases[] = {
      {"double quote", "a\"b", "a\\\"b"},
      {"backslash", "a\\b", "a\\\\b"},
      {"tab", "a\tb", "a\\tb"},
      {"line feed", "a\nb", "a\\nb"},
      {"carriage return", "a\rb", "a\\rb"},
      {"escape", "a\x1b[0m", "a\\u{1b}[0m"},
      {"delete", "a\x7f", "a\\u{7f}"},
      {"no-break space",
       "a\xc2\xa0"
       "b",
       "a\\u{a0}b"},
      {"soft hyphen",
       "a\xc2\xad"
       "b",
       "a\\u{ad}b"},
      {"combining acute", "e\xcc\x81", "e\\u{301}"},
      {"several at once", "\"\t\\\n", "\\\"\\t\\\\\\n"},
      {"left as they are", "it's `x` caf\xc3\xa9 .bin", "it's `x` caf\xc3\xa9 .bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_tool({.args = {"--nvmem", dir.path() + "/" + c.raw}}),
                   diagnostic(not_found_line(dir.path() + "/" + c.shown)));
  }
}

TEST(OpenFailure, PermissionDenied) {
  // Switching user needs root, and the tool itself must not run as root, for whom the file modes
  // would not deny the read.
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the tool as another user; permission cases not run";
  }
  constexpr uid_t kNobody = 65534;
  TempDir dir;
  const std::string base = dir.path() + "/";
  auto file_with_mode = [&](const std::string& name, mode_t mode) {
    const std::string path = dir.write_file(name, image_bytes(image_b()));
    chmod(path.c_str(), mode);
    return path;
  };
  file_with_mode("locked.bin", 0000);
  file_with_mode("write-only.bin", 0200);
  file_with_mode("open.bin", 0644);
  dir.write_file("closed/fuses.bin", image_bytes(image_b()));
  // Mode 0600 gives other users no search right, so the open fails at the directory, whatever the
  // mode of the file inside.
  chmod((base + "closed").c_str(), 0600);
  // The build folder may be closed to other users; a copy here is not.
  const std::string tool = base + "tarn-info";
  std::filesystem::copy_file(built_tool(), tool);
  chmod(tool.c_str(), 0755);
  struct Case {
    const char* name;
    std::string path;
    Expected want;
  };
  auto denied = [&](const std::string& shown) {
    return diagnostic(open_failure_line("PermissionDenied", kPermissionDenied, shown));
  };
  // The readable file is the control: it shows that the other user can run the copied tool and
  // reach this directory, so the denials below come from the modes.
  const Case cases[] = {
      {"readable by all", base + "open.bin", report(kReportsB.text)},
      {"mode 0000", base + "locked.bin", denied(base + "locked.bin")},
      {"mode 0000, relative", "locked.bin", denied(base + "locked.bin")},
      {"mode 0200", base + "write-only.bin", denied(base + "write-only.bin")},
      {"directory not searchable", base + "closed/fuses.bin", denied(base + "closed/fuses.bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(run_tool({.args = {"--nvmem", c.path},
                             .working_directory = dir.path(),
                             .run_as = kNobody,
                             .executable = tool}),
                   c.want);
  }
}

}  // namespace
}  // namespace tarn::testing
