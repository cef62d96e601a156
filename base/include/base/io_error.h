// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// An input/output error in one of three forms. The diagnostic line prints the
// form's name, so the form is part of the value, not an implementation detail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/io_error_kind.h"

namespace tarn {

class IoError {
 public:
  static IoError from_code(std::int32_t code);
  // `message` must outlive the error: pass string literals only.
  static IoError with_static_message(IoErrorKind kind, std::string_view message);
  static IoError with_custom_message(IoErrorKind kind, std::string message);

  IoErrorKind kind() const;

  // Short human text: for the Os form the system's message followed by
  // " (os error N)"; otherwise the held text.
  std::string plain_message() const;

  // Appends the one-line nested description, e.g.
  // Os { code: 21, kind: IsADirectory, message: "Is a directory" }.
  void describe(std::string& out) const;

 private:
  enum class Form : std::uint8_t {
    Os,      // only the error number; kind and text are looked up on demand
    Static,  // a kind and a text that lives for the whole run
    Custom,  // a kind and an owned text
  };

  IoError(Form form, IoErrorKind kind, std::int32_t code, std::string_view static_text,
          std::string owned_text)
      : form_(form),
        kind_(kind),
        code_(code),
        static_text_(static_text),
        owned_text_(std::move(owned_text)) {}

  Form form_;
  IoErrorKind kind_;
  std::int32_t code_;
  std::string_view static_text_;
  std::string owned_text_;
};

}  // namespace tarn
