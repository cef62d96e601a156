// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A value or an error, returned and never thrown. A Result must be looked at:
// dropping one on the floor is a compile-time warning. Taking the value of a
// failed Result, or the error of a successful one, is a fault in the caller:
// builds without NDEBUG (Debug, the sanitizer builds, the fuzz targets) stop
// on it at once instead of reading a variant member that is not there.
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace tarn {

// Wraps an error so that `return fail(e);` converts into any Result<T, E>.
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<E> fail(E error) {
  return Failure<E>{std::move(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <class F>
  Result(Failure<F> failure)  // NOLINT: implicit by design
      : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const {
    assert(ok() && "value() of a failed Result");
    return *std::get_if<0>(&state_);
  }
  T& value() {
    assert(ok() && "value() of a failed Result");
    return *std::get_if<0>(&state_);
  }
  const E& error() const {
    assert(!ok() && "error() of a successful Result");
    return *std::get_if<1>(&state_);
  }
  E& error() {
    assert(!ok() && "error() of a successful Result");
    return *std::get_if<1>(&state_);
  }

  T take_value() { return std::move(value()); }
  E take_error() { return std::move(error()); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
  Result(Failure<F> failure) : error_(std::move(failure.error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  const E& error() const {
    assert(!ok() && "error() of a successful Result");
    return *error_;
  }
  E& error() {
    assert(!ok() && "error() of a successful Result");
    return *error_;
  }
  E take_error() { return std::move(error()); }

 private:
  std::optional<E> error_;
};

}  // namespace tarn
