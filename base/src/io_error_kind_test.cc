// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/io_error_kind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

namespace tarn {
namespace {

TEST(KindOfCode, ListedCodesMapToTheirKinds) {
  const std::pair<int, IoErrorKind> cases[] = {
      {ENOENT, IoErrorKind::NotFound},
      {EPERM, IoErrorKind::PermissionDenied},
      {EACCES, IoErrorKind::PermissionDenied},
      {ECONNREFUSED, IoErrorKind::ConnectionRefused},
      {ECONNRESET, IoErrorKind::ConnectionReset},
      {EHOSTUNREACH, IoErrorKind::HostUnreachable},
      {ENETUNREACH, IoErrorKind::NetworkUnreachable},
      {ECONNABORTED, IoErrorKind::ConnectionAborted},
      {ENOTCONN, IoErrorKind::NotConnected},
      {EADDRINUSE, IoErrorKind::AddrInUse},
      {EADDRNOTAVAIL, IoErrorKind::AddrNotAvailable},
      {ENETDOWN, IoErrorKind::NetworkDown},
      {EPIPE, IoErrorKind::BrokenPipe},
      {EEXIST, IoErrorKind::AlreadyExists},
      {EAGAIN, IoErrorKind::WouldBlock},
      {EWOULDBLOCK, IoErrorKind::WouldBlock},
      {ENOTDIR, IoErrorKind::NotADirectory},
      {EISDIR, IoErrorKind::IsADirectory},
      {ENOTEMPTY, IoErrorKind::DirectoryNotEmpty},
      {EROFS, IoErrorKind::ReadOnlyFilesystem},
      {ELOOP, IoErrorKind::FilesystemLoop},
      {ESTALE, IoErrorKind::StaleNetworkFileHandle},
      {EINVAL, IoErrorKind::InvalidInput},
      {ETIMEDOUT, IoErrorKind::TimedOut},
      {ENOSPC, IoErrorKind::StorageFull},
      {ESPIPE, IoErrorKind::NotSeekable},
      {EDQUOT, IoErrorKind::FilesystemQuotaExceeded},
      {EFBIG, IoErrorKind::FileTooLarge},
      {EBUSY, IoErrorKind::ResourceBusy},
      {ETXTBSY, IoErrorKind::ExecutableFileBusy},
      {EDEADLK, IoErrorKind::Deadlock},
      {EDEADLOCK, IoErrorKind::Deadlock},
      {EXDEV, IoErrorKind::CrossesDevices},
      {EMLINK, IoErrorKind::TooManyLinks},
      {ENAMETOOLONG, IoErrorKind::InvalidFilename},
      {E2BIG, IoErrorKind::ArgumentListTooLong},
      {EINTR, IoErrorKind::Interrupted},
      {ENOSYS, IoErrorKind::Unsupported},
      {ENOMEM, IoErrorKind::OutOfMemory},
  };
  for (const auto& [code, kind] : cases) {
    EXPECT_EQ(kind_of_code(code), kind) << "code " << code;
  }
  // The Linux numbers the diagnostic line shows.
  EXPECT_EQ(kind_of_code(2), IoErrorKind::NotFound);
  EXPECT_EQ(kind_of_code(21), IoErrorKind::IsADirectory);
}

TEST(KindOfCode, EverythingElseIsUncategorized) {
  for (const int code : {0, -1, -2, EIO, ENXIO, EBADF, 9999, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(kind_of_code(code), IoErrorKind::Uncategorized) << "code " << code;
  }
}

TEST(KindTexts, NamesAndMessagesAreDistinctAndComplete) {
  std::set<std::string_view> names;
  std::set<std::string_view> messages;
  for (int i = 0; i < kIoErrorKindCount; ++i) {
    const auto kind = static_cast<IoErrorKind>(i);
    names.insert(kind_name(kind));
    messages.insert(kind_plain_message(kind));
  }
  EXPECT_EQ(names.size(), 41u);
  EXPECT_EQ(messages.size(), 41u);
  EXPECT_EQ(kind_name(IoErrorKind::Uncategorized), "Uncategorized");
  EXPECT_EQ(kind_name(IoErrorKind::NotFound), "NotFound");
  EXPECT_EQ(kind_plain_message(IoErrorKind::UnexpectedEof), "unexpected end of file");
  EXPECT_EQ(kind_plain_message(IoErrorKind::FilesystemLoop),
            "filesystem loop or indirection limit (e.g. symlink loop)");
}

}  // namespace
}  // namespace tarn
