// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/io_error_kind.h"

#include <cerrno>

namespace tarn {
namespace {

struct KindText {
  std::string_view name;
  std::string_view plain;
};

// Indexed by the enumeration's value; the order must match the enum.
constexpr KindText kKindTexts[kIoErrorKindCount] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"HostUnreachable", "host unreachable"},
    {"NetworkUnreachable", "network unreachable"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"NetworkDown", "network down"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"NotADirectory", "not a directory"},
    {"IsADirectory", "is a directory"},
    {"DirectoryNotEmpty", "directory not empty"},
    {"ReadOnlyFilesystem", "read-only filesystem or storage medium"},
    {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"},
    {"StaleNetworkFileHandle", "stale network file handle"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"StorageFull", "no storage space"},
    {"NotSeekable", "seek on unseekable file"},
    {"FilesystemQuotaExceeded", "filesystem quota exceeded"},
    {"FileTooLarge", "file too large"},
    {"ResourceBusy", "resource busy"},
    {"ExecutableFileBusy", "executable file busy"},
    {"Deadlock", "deadlock"},
    {"CrossesDevices", "cross-device link or rename"},
    {"TooManyLinks", "too many links"},
    {"InvalidFilename", "invalid filename"},
    {"ArgumentListTooLong", "argument list too long"},
    {"Interrupted", "operation interrupted"},
    {"Unsupported", "unsupported"},
    {"UnexpectedEof", "unexpected end of file"},
    {"OutOfMemory", "out of memory"},
    {"Other", "other error"},
    {"Uncategorized", "uncategorized error"},
};

const KindText& texts_of(IoErrorKind kind) { return kKindTexts[static_cast<unsigned>(kind)]; }

}  // namespace

std::string_view kind_name(IoErrorKind kind) { return texts_of(kind).name; }

std::string_view kind_plain_message(IoErrorKind kind) { return texts_of(kind).plain; }

IoErrorKind kind_of_code(std::int32_t code) {
  // Written against the <cerrno> names rather than raw numbers, so the table
  // stays right on every Linux architecture this is built for.
  switch (code) {
    case ENOENT:
      return IoErrorKind::NotFound;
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
    case ENOSYS:
      return IoErrorKind::Unsupported;
    case ENOMEM:
      return IoErrorKind::OutOfMemory;
    default:
      return IoErrorKind::Uncategorized;
  }
}

}  // namespace tarn
