// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/nvmem_error.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(NvmemError, WrapsItsCauseInItsOwnName) {
  std::string text;
  NvmemError::read_file(IoError::with_static_message(IoErrorKind::Other, "odd \"x\""))
      .describe(text);
  EXPECT_EQ(text, R"(ReadFile(Error { kind: Other, message: "odd \"x\"" }))");
}

}  // namespace
}  // namespace tarn
