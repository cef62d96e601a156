// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "system_message.h"

namespace tarn {
namespace {

// Checks both texts and the kind of an error in each of its forms, through a table of cases that
// one loop runs. This helper gives describe(), which appends to a string, an empty one to fill, so
// that its output can be compared whole.
std::string describe(const IoError& error) {
  std::string text;
  error.describe(text);
  return text;
}

TEST(IoError, DescriptionsAndPlainMessagesOfEachForm) {
  struct Case {
    IoError error;
    const char* description;
    const char* plain;
    IoErrorKind kind;
  };
  const Case cases[] = {
      {IoError::from_code(21), "Os { code: 21, kind: IsADirectory, message: \"Is a directory\" }",
       "Is a directory (os error 21)", IoErrorKind::IsADirectory},
      {IoError::from_code(EIO),
       "Os { code: 5, kind: Uncategorized, message: \"Input/output error\" }",
       "Input/output error (os error 5)", IoErrorKind::Uncategorized},
      {IoError::from_code(-3),
       "Os { code: -3, kind: Uncategorized, message: \"Unknown error -3\" }",
       "Unknown error -3 (os error -3)", IoErrorKind::Uncategorized},
      {IoError::with_static_message(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"),
       "Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" }",
       "failed to fill whole buffer", IoErrorKind::UnexpectedEof},
      {IoError::with_custom_message(IoErrorKind::NotFound, "gone \"here\"\n"),
       "Custom { kind: NotFound, error: \"gone \\\"here\\\"\\n\" }", "gone \"here\"\n",
       IoErrorKind::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(describe(c.error), c.description);
    EXPECT_EQ(c.error.plain_message(), c.plain);
    EXPECT_EQ(c.error.kind(), c.kind);
  }
}

TEST(IoError, OsFormLooksItsTextUpFromTheNumber) {
  // The expected text comes from system_message itself, so this ties the two together without
  // spelling out the system's wording.
  EXPECT_EQ(IoError::from_code(ENOENT).plain_message(), system_message(ENOENT) + " (os error 2)");
}

}  // namespace
}  // namespace tarn
