// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A fresh directory below $TMPDIR (or /tmp) for one test, removed with its
// contents when the test ends. A failure to make something in it throws, and
// GoogleTest reports the throw as the test's failure.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarn::testing {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tarn-info-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
    // World-searchable, so a test that drops to another user can still get in.
    chmod(path_.c_str(), 0755);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // Writes `bytes` to `relative` (making parent directories) and returns its path.
  std::string write_file(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out.flush()) fail("writing " + file.string());
    return file.string();
  }

  // Makes the directory `relative` (and its parents) and returns its path.
  std::string make_directory(const std::string& relative) const {
    const std::filesystem::path directory = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(directory);
    return directory.string();
  }

  // Makes a FIFO at `relative` (making parent directories) and returns its path.
  std::string make_fifo(const std::string& relative) const {
    const std::filesystem::path fifo = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(fifo.parent_path());
    if (mkfifo(fifo.c_str(), 0644) != 0) fail("mkfifo " + fifo.string());
    return fifo.string();
  }

 private:
  [[noreturn]] static void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
  }

  std::string path_;
};

}  // namespace tarn::testing
