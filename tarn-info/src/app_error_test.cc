// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "app_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarn {
namespace {

TEST(AppError, DescribesEachAlternativeOnOneLine) {
  const std::pair<AppError, const char*> cases[] = {
      {AppError::from_nvmem_error(NvmemError::read_file(IoError::with_static_message(
           IoErrorKind::UnexpectedEof, "failed to fill whole buffer"))),
       R"x(NVMem(ReadFile(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" })))x"},
      {AppError::from_nvmem_error(NvmemError::read_file(IoError::from_code(EISDIR))),
       R"x(NVMem(ReadFile(Os { code: 21, kind: IsADirectory, message: "Is a directory" })))x"},
      {AppError::from_nvmem_error(NvmemError::read_file(
           IoError::with_custom_message(IoErrorKind::NotFound, "tab\there\nline"))),
       R"x(NVMem(ReadFile(Custom { kind: NotFound, error: "tab\there\nline" })))x"},
  };
  for (const auto& [error, line] : cases) EXPECT_EQ(error.describe(), line);
}

}  // namespace
}  // namespace tarn
