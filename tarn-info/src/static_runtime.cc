// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Linked into the static binary only. The code is built without exceptions,
// yet two things in libstdc++ still throw: the global operator new, and the
// helpers its containers call on an impossible request (a string longer than
// max_size(), say). A static link would take in the whole exception runtime
// for them (unwinder, demangler, message catalogues): about 100 KiB, a fifth
// of the binary, all of it read in at every start. Here both end the process
// at once instead, as the uncaught exception would have.
//
// The helpers are libstdc++'s own hooks (bits/functexcept.h). Should the code
// come to need one that is missing here, the library's definitions come back
// with it and the link fails on the duplicates, so none is ever lost quietly.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

[[noreturn]] void stop(const char* what) {
  static_cast<void>(::write(STDERR_FILENO, what, std::strlen(what)));
  static_cast<void>(::write(STDERR_FILENO, "\n", 1));
  std::abort();
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size)) return block;
  stop("out of memory");
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }

// Replacing these hooks is the point of this file: their reserved names, the
// std namespace and the variadic form are libstdc++'s, not a choice.
// NOLINTBEGIN(cert-dcl58-cpp,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl50-cpp)
namespace std {

void __throw_bad_alloc() { stop("out of memory"); }
void __throw_bad_array_new_length() { stop("array too long"); }
void __throw_length_error(const char* what) { stop(what); }
void __throw_logic_error(const char* what) { stop(what); }
void __throw_invalid_argument(const char* what) { stop(what); }
void __throw_out_of_range(const char* what) { stop(what); }
// The format's arguments are dropped: the text names the function that failed.
void __throw_out_of_range_fmt(const char* what, ...) { stop(what); }

}  // namespace std
// NOLINTEND(cert-dcl58-cpp,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl50-cpp)
