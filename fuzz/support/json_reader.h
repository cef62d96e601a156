// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A strict reader for the JSON the tool writes: one object or array of
// strings (arrays and objects may nest), with the grammar's four whitespace
// characters between tokens and nothing after the value. It gives back every
// string in document order, unescaped to UTF-8, so a fuzz target can compare
// them with what went in. Numbers and literals are refused: the tool never
// writes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "strict_utf8.h"

namespace tarn::fuzz {

class JsonReader {
 public:
  // With `require_utf8` unset, raw bytes of 0x80 and above pass unchecked,
  // so output made from ill-formed input can still have its structure read.
  JsonReader(std::string_view text, bool require_utf8) : text_(text), require_utf8_(require_utf8) {}

  // The strings of the document, or nothing when it is not valid.
  std::optional<std::vector<std::string>> read() {
    skip_space();
    if (!value(0)) return std::nullopt;
    skip_space();
    if (pos_ != text_.size()) return std::nullopt;
    return std::move(strings_);
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      ++pos_;
    }
  }

  bool take(char c) {
    if (at_end() || peek() != c) return false;
    ++pos_;
    return true;
  }

  bool value(int depth) {
    if (at_end() || depth > kMaxDepth) return false;
    if (peek() == '"') return string();
    if (peek() == '[') return array(depth);
    if (peek() == '{') return object(depth);
    return false;
  }

  bool array(int depth) {
    take('[');
    skip_space();
    if (take(']')) return true;
    for (;;) {
      if (!value(depth + 1)) return false;
      skip_space();
      if (take(']')) return true;
      if (!take(',')) return false;
      skip_space();
    }
  }

  bool object(int depth) {
    take('{');
    skip_space();
    if (take('}')) return true;
    for (;;) {
      if (at_end() || peek() != '"' || !string()) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      if (!value(depth + 1)) return false;
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return false;
      skip_space();
    }
  }

  std::optional<char32_t> hex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  // \uXXXX, with a surrogate pair joined; a lone surrogate is refused.
  bool unicode_escape(std::string& out) {
    const auto first = hex4();
    if (!first) return false;
    char32_t cp = *first;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (!take('\\') || !take('u')) return false;
      const auto second = hex4();
      if (!second || *second < 0xDC00 || *second > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  bool escape(std::string& out) {
    if (at_end()) return false;
    const char c = text_[pos_++];
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return unicode_escape(out);
      default:
        return false;
    }
  }

  bool string() {
    take('"');
    std::string out;
    while (!at_end()) {
      const auto byte = static_cast<unsigned char>(peek());
      if (byte == '"') {
        ++pos_;
        strings_.push_back(std::move(out));
        return true;
      }
      if (byte < 0x20) return false;
      if (byte == '\\') {
        ++pos_;
        if (!escape(out)) return false;
      } else if (byte < 0x80 || !require_utf8_) {
        out += static_cast<char>(byte);
        ++pos_;
      } else {
        const auto scalar = read_scalar(text_, pos_);
        if (!scalar) return false;
        out.append(text_.substr(pos_, scalar->length));
        pos_ += scalar->length;
      }
    }
    return false;
  }

  std::string_view text_;
  bool require_utf8_;
  std::size_t pos_ = 0;
  std::vector<std::string> strings_;
};

}  // namespace tarn::fuzz
