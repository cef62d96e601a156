// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/io_error_kind.h"

#include <cerrno>
#include <cstddef>
#include <iterator>

namespace tarn {
namespace {

// Maps error kinds to their texts, and system error numbers to kinds. The texts sit in one
// constant table that is indexed directly by the enumeration's value, so a lookup needs no search.
// That works only while the rows follow the enumeration exactly, which two compile-time checks
// enforce: first the row count, then the order and the presence of both texts. The mapping from
// numbers is a separate switch that does not use the table. A new kind therefore needs an
// enumerator and a row in the same position, plus a case if a system error number leads to it.
struct KindText {
  IoErrorKind kind;
  std::string_view name;
  std::string_view plain;
};

// The one list of kinds and their texts, indexed by the enumeration's value.
constexpr KindText kKindTexts[] = {
    {IoErrorKind::NotFound, "NotFound", "entity not found"},
    {IoErrorKind::PermissionDenied, "PermissionDenied", "permission denied"},
    {IoErrorKind::ConnectionRefused, "ConnectionRefused", "connection refused"},
    {IoErrorKind::ConnectionReset, "ConnectionReset", "connection reset"},
    {IoErrorKind::HostUnreachable, "HostUnreachable", "host unreachable"},
    {IoErrorKind::NetworkUnreachable, "NetworkUnreachable", "network unreachable"},
    {IoErrorKind::ConnectionAborted, "ConnectionAborted", "connection aborted"},
    {IoErrorKind::NotConnected, "NotConnected", "not connected"},
    {IoErrorKind::AddrInUse, "AddrInUse", "address in use"},
    {IoErrorKind::AddrNotAvailable, "AddrNotAvailable", "address not available"},
    {IoErrorKind::NetworkDown, "NetworkDown", "network down"},
    {IoErrorKind::BrokenPipe, "BrokenPipe", "broken pipe"},
    {IoErrorKind::AlreadyExists, "AlreadyExists", "entity already exists"},
    {IoErrorKind::WouldBlock, "WouldBlock", "operation would block"},
    {IoErrorKind::NotADirectory, "NotADirectory", "not a directory"},
    {IoErrorKind::IsADirectory, "IsADirectory", "is a directory"},
    {IoErrorKind::DirectoryNotEmpty, "DirectoryNotEmpty", "directory not empty"},
    {IoErrorKind::ReadOnlyFilesystem, "ReadOnlyFilesystem",
     "read-only filesystem or storage medium"},
    {IoErrorKind::FilesystemLoop, "FilesystemLoop",
     "filesystem loop or indirection limit (e.g. symlink loop)"},
    {IoErrorKind::StaleNetworkFileHandle, "StaleNetworkFileHandle", "stale network file handle"},
    {IoErrorKind::InvalidInput, "InvalidInput", "invalid input parameter"},
    {IoErrorKind::InvalidData, "InvalidData", "invalid data"},
    {IoErrorKind::TimedOut, "TimedOut", "timed out"},
    {IoErrorKind::WriteZero, "WriteZero", "write zero"},
    {IoErrorKind::StorageFull, "StorageFull", "no storage space"},
    {IoErrorKind::NotSeekable, "NotSeekable", "seek on unseekable file"},
    {IoErrorKind::FilesystemQuotaExceeded, "FilesystemQuotaExceeded", "filesystem quota exceeded"},
    {IoErrorKind::FileTooLarge, "FileTooLarge", "file too large"},
    {IoErrorKind::ResourceBusy, "ResourceBusy", "resource busy"},
    {IoErrorKind::ExecutableFileBusy, "ExecutableFileBusy", "executable file busy"},
    {IoErrorKind::Deadlock, "Deadlock", "deadlock"},
    {IoErrorKind::CrossesDevices, "CrossesDevices", "cross-device link or rename"},
    {IoErrorKind::TooManyLinks, "TooManyLinks", "too many links"},
    {IoErrorKind::InvalidFilename, "InvalidFilename", "invalid filename"},
    {IoErrorKind::ArgumentListTooLong, "ArgumentListTooLong", "argument list too long"},
    {IoErrorKind::Interrupted, "Interrupted", "operation interrupted"},
    {IoErrorKind::Unsupported, "Unsupported", "unsupported"},
    {IoErrorKind::UnexpectedEof, "UnexpectedEof", "unexpected end of file"},
    {IoErrorKind::OutOfMemory, "OutOfMemory", "out of memory"},
    {IoErrorKind::Other, "Other", "other error"},
    {IoErrorKind::Uncategorized, "Uncategorized", "uncategorized error"},
};

// The array takes its length from its rows, so a forgotten row makes it shorter instead of leaving
// a blank entry. Uncategorized has the value 40, so 41 rows are required. A kind added after
// Uncategorized would not be counted.
static_assert(std::size(kKindTexts) == kIoErrorKindCount, "every kind needs its name and message");

// Evaluated at compile time over the whole table. The loop bound is the number of kinds, not of
// rows, so it relies on the size check above to stay inside the array.
constexpr bool texts_in_enum_order() {
  for (std::size_t i = 0; i < kIoErrorKindCount; ++i) {
    // With the first two rows swapped, row 0 would hold PermissionDenied, whose value is 1, and
    // the build would stop here. Without this check both kinds would silently print each other's
    // texts.
    if (static_cast<std::size_t>(kKindTexts[i].kind) != i) return false;
    // A row with too few initializers still compiles and leaves its last views empty; this turns
    // that into a build error.
    if (kKindTexts[i].name.empty() || kKindTexts[i].plain.empty()) return false;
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

std::string_view kind_plain_message(IoErrorKind kind) { return texts_of(kind).plain; }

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
