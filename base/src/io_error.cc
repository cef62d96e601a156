// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "base/io_error.h"

#include "base/decimal.h"
#include "base/quote.h"
#include "system_message.h"

namespace tarn {

// Builds the four error forms and turns each into text by switching on form_. An Os error keeps
// just its number: kind() and both texts work out the kind and the message from it at each call.
// The other forms carry their kind and leave code_ at 0. describe() puts message text through
// append_quoted, while plain_message() hands it over raw.
IoError IoError::from_code(std::int32_t code) {
  return IoError(Form::Os, IoErrorKind::Uncategorized, code, {}, {});
}

IoError IoError::with_static_message(IoErrorKind kind, std::string_view message) {
  return IoError(Form::Static, kind, 0, message, {});
}

IoError IoError::with_custom_message(IoErrorKind kind, std::string message) {
  return IoError(Form::Custom, kind, 0, {}, std::move(message));
}

// kind_ must not be read for the Os form: from_code fills it with Uncategorized, so code 21 would
// lose its IsADirectory.
IoErrorKind IoError::kind() const { return form_ == Form::Os ? kind_of_code(code_) : kind_; }

std::string IoError::plain_message() const {
  switch (form_) {
    case Form::Os: {
      std::string text = system_message(code_);
      text += " (os error ";
      append_signed(text, code_);
      text += ')';
      return text;
    }
    case Form::Static:
      return std::string(static_text_);
    case Form::Custom:
      return owned_text_;
  }
  return {};
}

void IoError::describe(std::string& out) const {
  switch (form_) {
    case Form::Os:
      out += "Os { code: ";
      append_signed(out, code_);
      out += ", kind: ";
      out += kind_name(kind());
      out += ", message: ";
      append_quoted(out, system_message(code_));
      out += " }";
      return;
    case Form::Static:
      out += "Error { kind: ";
      out += kind_name(kind_);
      out += ", message: ";
      append_quoted(out, static_text_);
      out += " }";
      return;
    case Form::Custom:
      out += "Custom { kind: ";
      out += kind_name(kind_);
      out += ", error: ";
      append_quoted(out, owned_text_);
      out += " }";
      return;
  }
}

}  // namespace tarn
