// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#pragma once

namespace tarn {

// Puts /dev/null behind any of descriptors 0, 1 and 2 that is closed, so the
// fuse file can never be opened as "standard output", and ignores SIGPIPE so
// that a vanished reader is a write error rather than a silent death.
// Returns false when /dev/null cannot be opened.
bool prepare_standard_descriptors();

}  // namespace tarn
