// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
/* The floor: a static program that does nothing. What it costs is the price
 * of starting and ending any process here, the part no tool can avoid. */
int main(void) { return 0; }
