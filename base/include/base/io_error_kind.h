// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Categories of input/output errors, in a fixed order, each with the name the
// diagnostic prints and a plain message for people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarn {

enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  FilesystemQuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  Other,
  Uncategorized,
};

// Uncategorized is the last kind; the texts' table is checked against this.
inline constexpr std::size_t kIoErrorKindCount =
    static_cast<std::size_t>(IoErrorKind::Uncategorized) + 1;

// The kind's name exactly as the diagnostic line prints it ("NotFound").
std::string_view kind_name(IoErrorKind kind);

// The kind that a Linux error number belongs to; Uncategorized for every
// number the table does not list, 0 and negative numbers included.
IoErrorKind kind_of_code(std::int32_t code);

}  // namespace tarn
