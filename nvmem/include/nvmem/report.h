// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// What a run found: one entry per requested field, in request order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct ReportEntry {
  std::string_view key;  // one of the field words, which live for the whole run
  std::string value;
};

struct Report {
  std::vector<ReportEntry> entries;
};

}  // namespace tarn
