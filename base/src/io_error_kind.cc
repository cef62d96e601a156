// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/io_error_kind.h"

#include <cerrno>
#include <cstddef>
#include <iterator>

namespace tarn {
namespace {

struct KindText {
  IoErrorKind kind;
  std::string_view name;
};

// The one list of kinds and their texts, indexed by the enumeration's value.
constexpr KindText kKindTexts[] = {
    {IoErrorKind::NotFound, "NotFound"},
    {IoErrorKind::PermissionDenied, "PermissionDenied"},
    {IoErrorKind::ConnectionRefused, "ConnectionRefused"},
    {IoErrorKind::ConnectionReset, "ConnectionReset"},
    {IoErrorKind::HostUnreachable, "HostUnreachable"},
    {IoErrorKind::NetworkUnreachable, "NetworkUnreachable"},
    {IoErrorKind::ConnectionAborted, "ConnectionAborted"},
    {IoErrorKind::NotConnected, "NotConnected"},
    {IoErrorKind::AddrInUse, "AddrInUse"},
    {IoErrorKind::AddrNotAvailable, "AddrNotAvailable"},
    {IoErrorKind::NetworkDown, "NetworkDown"},
    {IoErrorKind::BrokenPipe, "BrokenPipe"},
    {IoErrorKind::AlreadyExists, "AlreadyExists"},
    {IoErrorKind::WouldBlock, "WouldBlock"},
    {IoErrorKind::NotADirectory, "NotADirectory"},
    {IoErrorKind::IsADirectory, "IsADirectory"},
    {IoErrorKind::DirectoryNotEmpty, "DirectoryNotEmpty"},
    {IoErrorKind::ReadOnlyFilesystem, "ReadOnlyFilesystem"},
    {IoErrorKind::FilesystemLoop, "FilesystemLoop"},
    {IoErrorKind::StaleNetworkFileHandle, "StaleNetworkFileHandle"},
    {IoErrorKind::InvalidInput, "InvalidInput"},
    {IoErrorKind::InvalidData, "InvalidData"},
    {IoErrorKind::TimedOut, "TimedOut"},
    {IoErrorKind::WriteZero, "WriteZero"},
    {IoErrorKind::StorageFull, "StorageFull"},
    {IoErrorKind::NotSeekable, "NotSeekable"},
    {IoErrorKind::FilesystemQuotaExceeded, "FilesystemQuotaExceeded"},
    {IoErrorKind::FileTooLarge, "FileTooLarge"},
    {IoErrorKind::ResourceBusy, "ResourceBusy"},
    {IoErrorKind::ExecutableFileBusy, "ExecutableFileBusy"},
    {IoErrorKind::Deadlock, "Deadlock"},
    {IoErrorKind::CrossesDevices, "CrossesDevices"},
    {IoErrorKind::TooManyLinks, "TooManyLinks"},
    {IoErrorKind::InvalidFilename, "InvalidFilename"},
    {IoErrorKind::ArgumentListTooLong, "ArgumentListTooLong"},
    {IoErrorKind::Interrupted, "Interrupted"},
    {IoErrorKind::Unsupported, "Unsupported"},
    {IoErrorKind::UnexpectedEof, "UnexpectedEof"},
    {IoErrorKind::OutOfMemory, "OutOfMemory"},
    {IoErrorKind::Other, "Other"},
    {IoErrorKind::Uncategorized, "Uncategorized"},
};

// The array takes its length from its rows, so a forgotten row makes it shorter instead of leaving
// a blank entry. Uncategorized has the value 40, so 41 rows are required. A kind added after
// Uncategorized would not be counted.
static_assert(std::size(kKindTexts) == kIoErrorKindCount, "every kind needs its name and message");

constexpr bool texts_in_enum_order() {
  for (std::size_t i = 0; i < kIoErrorKindCount; ++i) {
    if (static_cast<std::size_t>(kKindTexts[i].kind) != i) return false;
    if (kKindTexts[i].name.empty()) return false;
  }
  return true;
}
static_assert(texts_in_enum_order(), "the texts list the kinds in enumeration order, none empty");

// There is no range check: kind must be one of the enumerators, since a value of 41 or more cast
// to the type would index past the table. The reference stays valid for the whole run because the
// table is static.
const KindText& texts_of(IoErrorKind kind) { return kKindTexts[static_cast<unsigned>(kind)]; }

}  // namespace

// The view points at a string literal, so callers may keep it without copying.
std::string_view kind_name(IoErrorKind kind) { return texts_of(kind).name; }

// Several numbers may lead to one kind, so the number cannot be recovered from the result.
// InvalidData, WriteZero, UnexpectedEof and Other have no case here: an error gets one of those
// kinds only when code names it directly.
IoErrorKind kind_of_code(std::int32_t code) {
  // Written against the <cerrno> names rather than raw numbers, so the table
  // stays right on every Linux architecture this is built for.
  switch (code) {
    case ENOENT:
      return IoErrorKind::NotFound;
    // Both refusals, 1 and 13 on Linux, become the same kind; the Os description still tells them
    // apart by its code.
    case EPERM:
    case EACCES:
      return IoErrorKind::PermissionDenied;
    case ECONNREFUSED:
      return IoErrorKind::ConnectionRefused;
    case ECONNRESET:
      return IoErrorKind::ConnectionReset;
    case EHOSTUNREACH:
      return IoErrorKind::HostUnreachable;
    case ENETUNREACH:
      return IoErrorKind::NetworkUnreachable;
    case ECONNABORTED:
      return IoErrorKind::ConnectionAborted;
    case ENOTCONN:
      return IoErrorKind::NotConnected;
    case EADDRINUSE:
      return IoErrorKind::AddrInUse;
    case EADDRNOTAVAIL:
      return IoErrorKind::AddrNotAvailable;
    case ENETDOWN:
      return IoErrorKind::NetworkDown;
    case EPIPE:
      return IoErrorKind::BrokenPipe;
    case EEXIST:
      return IoErrorKind::AlreadyExists;
    // A second label for EWOULDBLOCK would be a duplicate case and would not compile.
    case EAGAIN:
      return IoErrorKind::WouldBlock;  // EWOULDBLOCK is the same number
    case ENOTDIR:
      return IoErrorKind::NotADirectory;
    case EISDIR:
      return IoErrorKind::IsADirectory;
    case ENOTEMPTY:
      return IoErrorKind::DirectoryNotEmpty;
    case EROFS:
      return IoErrorKind::ReadOnlyFilesystem;
    case ELOOP:
      return IoErrorKind::FilesystemLoop;
    case ESTALE:
      return IoErrorKind::StaleNetworkFileHandle;
    case EINVAL:
      return IoErrorKind::InvalidInput;
    case ETIMEDOUT:
      return IoErrorKind::TimedOut;
    case ENOSPC:
      return IoErrorKind::StorageFull;
    case ESPIPE:
      return IoErrorKind::NotSeekable;
    case EDQUOT:
      return IoErrorKind::FilesystemQuotaExceeded;
    case EFBIG:
      return IoErrorKind::FileTooLarge;
    case EBUSY:
      return IoErrorKind::ResourceBusy;
    case ETXTBSY:
      return IoErrorKind::ExecutableFileBusy;
    case EDEADLK:
      return IoErrorKind::Deadlock;  // EDEADLOCK is the same number
    case EXDEV:
      return IoErrorKind::CrossesDevices;
    case EMLINK:
      return IoErrorKind::TooManyLinks;
    case ENAMETOOLONG:
      return IoErrorKind::InvalidFilename;
    case E2BIG:
      return IoErrorKind::ArgumentListTooLong;
    case EINTR:
      return IoErrorKind::Interrupted;
    // Just the missing system call counts as Unsupported; EOPNOTSUPP, for one, goes to the
    // default.
    case ENOSYS:
      return IoErrorKind::Unsupported;
    case ENOMEM:
      return IoErrorKind::OutOfMemory;
    // Real errors without a kind of their own, such as EIO, end here together with 0, negative and
    // unknown numbers.
    default:
      return IoErrorKind::Uncategorized;
  }
}

}  // namespace tarn
