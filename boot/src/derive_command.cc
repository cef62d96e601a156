// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "derive_command.h"

#include <unistd.h>

#include <string>
#include <variant>

#include "base/write_all.h"
#include "boot_io.h"
#include "machine_id/derive.h"
#include "site_key.h"

namespace tarn::boot {

// Turns a cpu_id or chip_uid word from the command line into its machine ID. The word is checked
// before any key file is opened; then the project's key, or the one read from the key file, goes
// into derive_machine_id. Status 2 stands for bad input and 1 for a failed write, and the reasons
// go to standard error, so standard output carries the ID alone.
int derive_command(SysCalls& sys, std::span<const char* const> arguments) {
  BootLog log(sys, STDERR_FILENO, "derive-machine-id");
  if (arguments.size() < 2 || arguments.size() > 3) {
    log.line("usage: derive-machine-id CPU_ID|chip_uid:HEX [KEY_FILE]");
    return 2;
  }
  const std::string word = arguments[1];
  if (!is_machine_id_message(word)) {
    log.line("\"" + word +
             "\" is neither a cpu_id as tarn-info prints it (16 lower-case hex digits) nor "
             "chip_uid:HEX (16 or 32 upper-case hex digits, not all 0, no BADABADA)");
    return 2;
  }
  std::span<const std::uint8_t> key(reinterpret_cast<const std::uint8_t*>(kProjectKey.data()),
                                    kProjectKey.size());
  // Declared outside the branch because `key` then views its bytes until derive_machine_id has
  // run.
  SiteKeyResult site;
  if (arguments.size() == 3) {
    site = read_key_file(sys, arguments[2]);
    if (const SiteKeyProblem* problem = std::get_if<SiteKeyProblem>(&site)) {
      log.line("the key file " + problem->text);
      return 2;
    }
    key = std::get<SiteKey>(site).bytes;
  }
  const MachineIdText id = derive_machine_id(key, word);
  std::string line(id.begin(), id.end());
  line += '\n';
  if (!write_all(sys, STDOUT_FILENO, line)) {
    log.line("cannot write the machine ID to standard output: " + error_text(errno));
    return 1;
  }
  return 0;
}

}  // namespace tarn::boot
