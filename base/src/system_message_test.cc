// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "system_message.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarn {
namespace {

// glibc's texts; the tool is built against glibc on every target.
TEST(SystemMessage, FillsTheCallersBufferForKnownAndUnknownNumbers) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "No such file or directory"},
      {EIO, "Input/output error"},
      {EPIPE, "Broken pipe"},
      {ENOSPC, "No space left on device"},
      {0, "Success"},
      {9999, "Unknown error 9999"},
      {-1, "Unknown error -1"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(system_message(code), text) << code;
}

}  // namespace
}  // namespace tarn
