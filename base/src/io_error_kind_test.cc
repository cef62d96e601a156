// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/io_error_kind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

namespace tarn {
namespace {

// The numbers and kinds that diagnostic lines show, as Linux numbers them,
// and numbers that share a kind.
TEST(KindOfCode, TheNumbersDiagnosticsShow) {
  // Most rows use raw numbers, so the expectation does not repeat the <cerrno> names used by the
  // switch. EWOULDBLOCK and EDEADLOCK are named because the switch lists them only under their
  // other names, EAGAIN and EDEADLK.
  const std::pair<int, IoErrorKind> cases[] = {
      {2, IoErrorKind::NotFound},         {13, IoErrorKind::PermissionDenied},
      {1, IoErrorKind::PermissionDenied}, {21, IoErrorKind::IsADirectory},
      {20, IoErrorKind::NotADirectory},   {4, IoErrorKind::Interrupted},
      {11, IoErrorKind::WouldBlock},      {EWOULDBLOCK, IoErrorKind::WouldBlock},
      {EDEADLOCK, IoErrorKind::Deadlock}, {28, IoErrorKind::StorageFull},
      {32, IoErrorKind::BrokenPipe},      {40, IoErrorKind::FilesystemLoop},
  };
  for (const auto& [code, kind] : cases) {
    EXPECT_EQ(kind_of_code(code), kind) << "code " << code;
  }
}

TEST(KindOfCode, EverythingElseIsUncategorized) {
  // EIO, ENXIO and EBADF are real errors that have no kind; the rest are zero, negative,
  // unassigned or at the limits of the type.
  for (const int code : {0, -1, -2, EIO, ENXIO, EBADF, 9999, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(kind_of_code(code), IoErrorKind::Uncategorized) << "code " << code;
  }
}

TEST(KindTexts, NoTwoKindsShareAName) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kIoErrorKindCount; ++i) {
    const auto kind = static_cast<IoErrorKind>(i);
    EXPECT_TRUE(names.insert(kind_name(kind)).second) << kind_name(kind);
  }
  EXPECT_EQ(kind_name(IoErrorKind::Uncategorized), "Uncategorized");
  EXPECT_EQ(kind_name(IoErrorKind::NotFound), "NotFound");
  EXPECT_EQ(kind_name(IoErrorKind::FilesystemLoop), "FilesystemLoop");
}

}  // namespace
}  // namespace tarn
