// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// A file with given contents in a fresh temporary directory, removed with
// the directory when the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarn::testing {

class ScratchFile {
 public:
  explicit ScratchFile(const std::string& contents) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarn-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    path_ = dir_ + "/fuses.bin";
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~ScratchFile() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace tarn::testing
