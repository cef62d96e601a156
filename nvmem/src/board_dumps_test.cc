// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Fuse images of real boards, read from their files and decoded: each must
// give the report written beside it in nvmem/testing/boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/sys_calls.h"
#include "nvmem/decode.h"
#include "nvmem/field.h"
#include "nvmem/fuse_image.h"

namespace tarn {
namespace {

std::string boards_dir() {
  const char* source = std::getenv("TARN_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/nvmem/testing/boards/";
}

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The default layout's "key: value" lines, from the decoded entries.
std::string key_lines(const Report& report) {
  std::string text;
  for (const ReportEntry& entry : report.entries) {
    text.append(entry.key).append(": ").append(entry.value).append("\n");
  }
  return text;
}

TEST(BoardDumps, DecodeToTheReportsWrittenBesideThem) {
  for (const char* board : {"digi-cc6", "toradex-colibri-imx6ull", "digi-cc8mmini"}) {
    SCOPED_TRACE(board);
    const std::string expected = contents_of(boards_dir() + board + ".txt");
    ASSERT_FALSE(expected.empty()) << "no expected report in " << boards_dir();

    auto image = read_fuse_image(boards_dir() + board + ".bin", real_sys_calls());
    ASSERT_TRUE(image.ok()) << [&] {
      std::string description;
      image.error().describe(description);
      return description;
    }();
    EXPECT_EQ(key_lines(decode_report(image.value(), kDefaultFields)), expected);
  }
}

}  // namespace
}  // namespace tarn
