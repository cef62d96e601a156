// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "nvmem/nvmem_error.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(NvmemError, WrapsItsCauseInItsOwnName) {
  std::string text;
  NvmemError::read_file(IoError::from_kind(IoErrorKind::Other)).describe(text);
  EXPECT_EQ(text, "ReadFile(Kind(Other))");
  // describe() appends to what the string already holds, so without this clear the second
  // comparison would also see the text of the first error.
  text.clear();
  NvmemError::decode_bytes(TryFromSliceError{}).describe(text);
  EXPECT_EQ(text, "DecodeBytes(TryFromSliceError(()))");
}

}  // namespace
}  // namespace tarn
