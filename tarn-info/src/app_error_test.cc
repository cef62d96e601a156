// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "app_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarn {
namespace {

// Builds an AppError through each of its two factories and compares describe() with the complete
// expected text, so the alternative's name, the inner error's text and the closing parenthesis are
// all pinned.
TEST(AppError, DescribesEachAlternativeOnOneLine) {
  // The raw strings use the delimiter x because the broken pipe text contains a parenthesis
  // followed by a quote, which would end a plain raw string early. In the last case a real line
  // feed must come out as a backslash and an n.
  const std::pair<AppError, const char*> cases[] = {
      {AppError::from_nvmem_error(NvmemError::decode_bytes(TryFromSliceError{})),
       "NVMem(DecodeBytes(TryFromSliceError(())))"},
      {AppError::from_nvmem_error(NvmemError::read_file(IoError::with_static_message(
           IoErrorKind::UnexpectedEof, "failed to fill whole buffer"))),
       R"x(NVMem(ReadFile(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" })))x"},
      {AppError::from_json_error(JsonError::from_output(IoError::from_code(EPIPE))),
       R"x(ToString(Error("Broken pipe (os error 32)", line: 0, column: 0)))x"},
      {AppError::from_json_error(
           JsonError::from_output(IoError::from_kind(IoErrorKind::WriteZero))),
       R"x(ToString(Error("write zero", line: 0, column: 0)))x"},
      {AppError::from_json_error(JsonError::from_message("key \"x\"\nmust be a string", 3, 18)),
       R"x(ToString(Error("key \"x\"\nmust be a string", line: 3, column: 18)))x"},
  };
  for (const auto& [error, line] : cases) EXPECT_EQ(error.describe(), line);
}

}  // namespace
}  // namespace tarn
