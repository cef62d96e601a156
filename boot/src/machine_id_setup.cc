// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "machine_id_setup.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <variant>

#include "base/retry.h"
#include "base/write_all.h"
#include "fuse_device.h"
#include "machine_id/derive.h"
#include "nvmem/decode.h"
#include "nvmem/field_rule.h"
#include "nvmem/fuse_image.h"
#include "site_key.h"

namespace tarn::boot {
namespace {

// Gives a board a machine ID derived from its own unique ID by binding a file in the run folder
// over ROOT/etc/machine-id. machine_id_setup builds one Run, and go() takes it through the steps:
// look at the root's file, read the settings, find the unique ID, derive, write and bind. A step
// that finds no ID hands back a text with the reason, which go() logs through leave() or fail().
// With check_only the same steps run as far as the derivation, but nothing is written or bound; at
// most a line says that no setup ran this boot.
constexpr std::string_view kLeft = "; the machine ID is left to the init system";
constexpr const char* kFuseFile = "/bus/nvmem/devices/imx-ocotp0/nvmem";
// Lies in the same folder as the final file, so the rename stays within one file system.
constexpr const char* kTempName = ".machine-id.tarn-info";

// What ROOT/etc/machine-id holds.
struct EtcId {
  // `empty` is a file of no bytes, `set` holds 32 lower-case hex digits, and `other` is the rest,
  // "uninitialized" included. go() replaces nothing in the `other` case, so it is the default.
  enum Kind : std::uint8_t { empty, set, other } kind = other;
  std::string id;  // for set: the 32 digits
};

// The unique ID to derive from: the message and the field it came from.
struct UniqueId {
  // What derive_machine_id is given: the cpu_id text as it stands, or the chip's serial number
  // behind kChipUidPrefix.
  std::string message;
  // Compared with the words of TARN_OMIT_FIELDS and named in the log.
  std::string field;
};

// The ID derived for this board, and whether a site key gave it.
struct Derived {
  // Read through std::get on the variant derive() returns, which cppcheck
  // 2.10 does not follow.
  // cppcheck-suppress unusedStructMember
  std::string id;
  // Changes the wording of the log line only.
  bool site = false;
};

// State of a single run. The request and the log are held by reference and must outlive it;
// descriptors belong to the methods that open them, not to the class.
class Run {
 public:
  Run(SysCalls& sys, const SetupRequest& request, BootLog& log)
      : sys_(sys),
        request_(request),
        log_(log),
        etc_id_(below(request.root, "etc/machine-id")),
        ran_mark_(below(request.paths.run, kRanMark)) {}

  SetupOutcome go();

 private:
  // Ends a run that has a reason to leave the root's file alone. The check stays silent here,
  // since its one warning is for a board whose ID could have been derived.
  SetupOutcome leave(const std::string& why) {
    if (request_.check_only) return SetupOutcome::left;
    log_.line(why + std::string(kLeft));
    return SetupOutcome::left;
  }
  // Like leave(), but for a call that failed, so that the caller can tell the two by the outcome.
  SetupOutcome fail(const std::string& what) {
    if (request_.check_only) return SetupOutcome::failed;
    log_.line(what + std::string(kLeft));
    return SetupOutcome::failed;
  }
  bool wrapper_is_init(int root_fd);
  std::optional<std::string> omitted(int root_fd);
  std::variant<UniqueId, std::string> unique_id();
  std::variant<UniqueId, std::string> cpu_id();
  SetupOutcome write_and_bind(const std::string& id, const std::string& how);
  std::variant<Derived, std::string> derive(int root_fd, const UniqueId& from);
  void mark_ran();

  SysCalls& sys_;
  const SetupRequest& request_;
  BootLog& log_;
  // Serves the messages and is the mount's target; the file itself is read through the root's
  // descriptor.
  std::string etc_id_;
  // Made by a setup run, looked for by the check of a later unit.
  std::string ran_mark_;
};

// The value of the last "NAME=VALUE" line of a settings text (from its
// first character, one pair of quotes taken off), as values.sh reads it.
std::optional<std::string> setting(std::string_view text, std::string_view name) {
  // Each match overwrites the one before, so the last line wins, and an empty value counts as a
  // value.
  std::optional<std::string> value;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The length is tested before the character behind the name is read. That character must be
    // '=', so a longer name with the same start does not match.
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != '=') continue;
    std::string_view v = line.substr(name.size() + 1);
    // Two characters at least, or a lone quote would count as both the opening and the closing
    // one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      v = v.substr(1, v.size() - 2);
    }
    value = std::string(v);
  }
  return value;
}

// Compares whole words between blanks and tabs, so "cpu_id" is not found in "cpu_id2".
bool names_word(std::string_view words, std::string_view word) {
  std::size_t at = 0;
  while (at < words.size()) {
    while (at < words.size() && (words[at] == ' ' || words[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < words.size() && words[end] != ' ' && words[end] != '\t') ++end;
    if (words.substr(at, end - at) == word) return true;
    at = end;
  }
  return false;
}

// Sorts the file's text after taking off one line end: 32 digits and a newline are `set`, while a
// second newline makes 33 characters and so `other`.
EtcId classify(std::string_view text) {
  if (text.empty()) return {EtcId::empty, {}};
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (is_machine_id_text(text)) return {EtcId::set, std::string(text)};
  // Lower-case hex digits of the right length count as set even when is_machine_id_text refuses
  // them. go() tells the two forms apart later and keeps an ID of this second kind.
  bool hex = text.size() == kMachineIdDigits;
  for (const char c : text) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  return {hex ? EtcId::set : EtcId::other, hex ? std::string(text) : std::string()};
}

// Compares the file that init= names with the file "init" in this program's own folder, by device
// and inode, so a link to the wrapper counts as the wrapper. Whatever cannot be found out gives
// false, and the run then does the work itself.
bool Run::wrapper_is_init(int root_fd) {
  const std::string init =
      command_line_setting(sys_, request_.paths.proc + "/cmdline", "init").value_or("");
  if (init.empty()) return false;
  char self[4096];
  const ssize_t length =
      sys_.readlink((request_.paths.proc + "/self/exe").c_str(), self, sizeof self - 1);
  if (length <= 0) return false;
  // readlink puts no NUL at the end, so the length has to come from its result.
  std::string wrapper(self, static_cast<std::size_t>(length));
  // npos + 1 is 0: a name without a folder leaves just "init".
  wrapper.resize(wrapper.rfind('/') + 1);
  // A program in /usr/lib/tarn-info/ gives /usr/lib/tarn-info/init.
  wrapper += "init";
  struct stat a {
  }, b{};
  // Both names are looked up inside the root, as the booted system would see them; O_PATH is
  // enough for fstat.
  const int init_fd = open_in_root(sys_, root_fd, init.c_str(), O_PATH);
  if (init_fd < 0) return false;
  OwnedFd init_owned(sys_, init_fd);
  const int wrapper_fd = open_in_root(sys_, root_fd, wrapper.c_str(), O_PATH);
  if (wrapper_fd < 0) return false;
  OwnedFd wrapper_owned(sys_, wrapper_fd);
  if (retry_after_signal(-1, [&] { return sys_.fstat(init_fd, &a); }) != 0 ||
      retry_after_signal(-1, [&] { return sys_.fstat(wrapper_fd, &b); }) != 0)
    return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// TARN_OMIT_FIELDS of ROOT/etc/default/tarn-info; a text on a failure.
std::optional<std::string> Run::omitted(int root_fd) {
  // O_NONBLOCK keeps the open from hanging should the name be a FIFO.
  const int fd = open_in_root(sys_, root_fd, "etc/default/tarn-info", O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    // Without a settings file nothing is left out. Other errors are passed on, so that a field the
    // owner may have left out is not used unnoticed.
    if (errno == ENOENT) return std::string();
    return std::nullopt;
  }
  OwnedFd owned(sys_, fd);
  std::optional<std::string> text = read_bounded(sys_, fd, 65536);
  if (!text) return std::nullopt;
  return setting(*text, "TARN_OMIT_FIELDS").value_or("");
}

// Waits for the fuse file, reads and decodes it, and lets a plain value through alone; otherwise
// the text says which step ended it.
std::variant<UniqueId, std::string> Run::cpu_id() {
  const std::string fuses = request_.paths.sys + kFuseFile;
  std::string why;
  // machine-id-check comes after the units' own wait, and waits no more.
  const char* bound = request_.check_only ? "0" : request_.fuse_wait;
  if (wait_for_fuses(sys_, request_.paths, bound, log_, why) != FuseWait::there) return why;
  Result<FuseImage, NvmemError> image = read_fuse_image(fuses, sys_);
  if (!image) {
    // As the tool says it, as 0.1.0's line had it.
    std::string error = "NVMem(";
    image.error().describe(error);
    return "cannot read cpu_id: " + error + ")";
  }
  Result<std::string, NvmemError> value = decode_field(image.value(), Field::cpu_id);
  if (!value) return "cannot decode cpu_id";
  const std::string& text = value.value();
  // A locked or blank value reads the same on each board in that state, so an ID derived from it
  // would not be unique.
  switch (value_form(Field::cpu_id, text)) {
    case ValueForm::read_locked:
      return "cpu_id " + text + " is read-locked (its fuse word reads 0xBADABADA)";
    case ValueForm::unburnt:
      return "cpu_id " + text + " is blank (never burnt: every byte 0x00)";
    case ValueForm::all_burnt:
      return "cpu_id " + text + " is blank (every byte 0xFF)";
    case ValueForm::plain:
      break;
  }
  return UniqueId{text, "cpu_id"};
}

// The board's own unique ID, by the rule of the field table; else why not.
std::variant<UniqueId, std::string> Run::unique_id() {
  const std::string soc0 = request_.paths.sys + "/devices/soc0";
  const std::optional<std::string> chip = read_small_file(sys_, soc0 + "/soc_id");
  if (!chip) {
    // Only a missing soc_id leads on to the question why it is missing; for another error the
    // system's own text is the reason.
    if (errno != ENOENT) return soc0 + "/soc_id cannot be read: " + error_text(errno);
    struct stat status {};
    if (retry_after_signal(-1, [&] {
          return sys_.fstatat(AT_FDCWD, (request_.paths.sys + "/devices").c_str(), &status, 0);
        }) == 0) {
      return "the kernel names no chip: there is no " + soc0 +
             "/soc_id (is the SoC driver loaded?)";
    }
    // No sysfs at all: the rule counts every field as fitting, as for a
    // copy of a root file system.
    return cpu_id();
  }
  if (chip->empty()) return soc0 + "/soc_id names no chip";
  if (*chip == "unknown")
    return "the kernel does not know the chip (" + soc0 + "/soc_id says \"unknown\")";
  // find_chip is asked for one name, so a text with a blank or tab in it is turned away first.
  if (chip->find_first_of(" \t") != std::string::npos) {
    return soc0 + "/soc_id names no single chip: \"" + *chip + "\"";
  }
  // A null entry, or one with another source than the two below, falls through to the last return:
  // fuse words that mean something else on that chip must not pass for an ID.
  const ChipEntry* entry = find_chip(*chip);
  if (entry != nullptr && entry->machine_id_from == IdSource::cpu_id) return cpu_id();
  if (entry != nullptr && entry->machine_id_from == IdSource::chip_uid) {
    const std::optional<std::string> uid = read_small_file(sys_, soc0 + "/serial_number");
    if (!uid) return soc0 + "/serial_number cannot be read: " + error_text(errno);
    if (!is_chip_uid_text(*uid)) {
      return "chip_uid " + *uid +
             " is not the chip's own (16 or 32 upper-case hex digits, not all 0, not "
             "read-locked)";
    }
    // The prefix keeps the two sources apart: "1234567812345678" could be a cpu_id or a chip_uid,
    // and without it both would give the same machine ID.
    return UniqueId{std::string(kChipUidPrefix) + *uid, "chip_uid"};
  }
  return "cpu_id is not the board's own: the " + *chip + " keeps other fuse words there";
}

std::variant<Derived, std::string> Run::derive(int root_fd, const UniqueId& from) {
  SiteKeyResult key = read_site_key(sys_, root_fd, request_.root);
  // A site key with a problem ends the derivation. Falling back to the project's key would give
  // the board a different ID from the one its site key stands for.
  if (SiteKeyProblem* problem = std::get_if<SiteKeyProblem>(&key)) {
    return "the site key " + problem->text;
  }
  // Null when there is neither a problem nor a key, which selects the project's key.
  const SiteKey* site = std::get_if<SiteKey>(&key);
  // A view into `key` or kProjectKey, not a copy, so `key` must live until the derivation is done.
  const std::span<const std::uint8_t> key_bytes =
      site != nullptr
          ? std::span<const std::uint8_t>(site->bytes)
          : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kProjectKey.data()),
                                          kProjectKey.size());
  const MachineIdText derived = derive_machine_id(key_bytes, from.message);
  return Derived{std::string(derived.begin(), derived.end()), site != nullptr};
}

// An empty file; a failure to make it changes nothing else (machine-id-check
// then says its line, which is true of what it can see).
void Run::mark_ran() {
  // Without O_EXCL a mark from an earlier run this boot is simply opened again. The descriptor may
  // be -1, which OwnedFd leaves alone.
  const int fd = retry_after_signal(-1, [&] {
    return sys_.open(ran_mark_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                     0444);
  });
  OwnedFd owned(sys_, fd);
}

// The order matters: the root's file and the settings are looked at before unique_id(), which may
// wait seconds for the fuses, and nothing is written to the machine-id files until each test has
// passed.
SetupOutcome Run::go() {
  if (request_.check_only) {
    struct stat status {};
    // Ran this boot, or cannot tell: nothing to say.
    if (retry_after_signal(-1,
                           [&] {
                             // The check goes on in one case alone: the mark is known to be
                             // missing.
                             return sys_.fstatat(AT_FDCWD, ran_mark_.c_str(), &status,
                                                 AT_SYMLINK_NOFOLLOW);
                           }) == 0 ||
        errno != ENOENT)
      return SetupOutcome::left;
  } else {
    // Set before anything that can fail, so a run that ends early, and logs its own reason, also
    // keeps the later check silent.
    mark_ran();
  }
  const std::string& root = request_.root;
  // Lookups inside the root start from this one descriptor.
  const int root_fd = retry_after_signal(
      -1, [&] { return sys_.open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  if (root_fd < 0) return fail("cannot open the root " + root + ": " + error_text(errno));
  OwnedFd root_owned(sys_, root_fd);

  // Comes before the root's file is examined, so that the wrapper and this run do not both bind an
  // ID.
  if (request_.defer_to_wrapper && wrapper_is_init(root_fd)) {
    log_.line(
        "the kernel's init= is the tarn-info init wrapper, which gives the machine ID; "
        "nothing done here");
    return SetupOutcome::left;
  }

  // ROOT/etc/machine-id: a regular file, not a link.
  EtcId etc;
  {
    // A link fails with ELOOP through O_NOFOLLOW, and a FIFO cannot block the open; fstat below
    // then turns away what is not a regular file.
    const int fd =
        open_in_root(sys_, root_fd, "etc/machine-id", O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      // The bind needs an existing file to lie over, so a missing one is left to the init system
      // as well.
      if (errno == ENOENT || errno == ELOOP) return leave(etc_id_ + " is not a regular file");
      return fail("cannot open " + etc_id_ + ": " + error_text(errno));
    }
    OwnedFd owned(sys_, fd);
    struct stat status {};
    if (retry_after_signal(-1, [&] { return sys_.fstat(fd, &status); }) != 0)
      return fail("cannot examine " + etc_id_ + ": " + error_text(errno));
    if (!S_ISREG(status.st_mode)) return leave(etc_id_ + " is not a regular file");
    // An ID takes 32 or 33 bytes. A longer file yields at most 65, still too many for classify()
    // to take it as an ID.
    const std::optional<std::string> text = read_bounded(sys_, fd, 64);
    if (!text) return fail("cannot read " + etc_id_ + ": " + error_text(errno));
    etc = classify(*text);
  }
  if (etc.kind == EtcId::other) {
    return leave(etc_id_ +
                 " holds no machine ID (\"uninitialized\" asks the init system for its "
                 "first-boot handling)");
  }

  const std::optional<std::string> omit = omitted(root_fd);
  const std::string settings = below(root, "etc/default/tarn-info");
  if (!omit) return fail("cannot read " + settings + ": " + error_text(errno));

  std::variant<UniqueId, std::string> unique = unique_id();
  if (std::string* why = std::get_if<std::string>(&unique)) return leave(*why);
  // Refers into `unique`, which therefore has to stay unchanged to the end.
  const UniqueId& from = std::get<UniqueId>(unique);
  // Only the field in use counts: leaving out cpu_id changes nothing on a board whose ID comes
  // from chip_uid.
  if (names_word(*omit, from.field)) {
    return leave(from.field + " is left out by TARN_OMIT_FIELDS in " + settings);
  }

  std::variant<Derived, std::string> derived = derive(root_fd, from);
  if (std::string* why = std::get_if<std::string>(&derived)) return leave(*why);
  const std::string& id = std::get<Derived>(derived).id;
  const bool site = std::get<Derived>(derived).site;
  if (request_.check_only) {
    // The root holds this board's ID, or one set on purpose that
    // machine-id-setup would keep.
    if (etc.kind == EtcId::set && (etc.id == id || !is_machine_id_text(etc.id)))
      return SetupOutcome::left;
    // Reached when a setup run would have bound an ID: the root's file is empty, or holds a
    // different ID of the derived form.
    log_.line(
        "the machine ID was not derived from the board's " + from.field +
        ": no tarn-info machine-id-setup ran this boot (" + ran_mark_ +
        " is missing); give the initramfs tarn-info's hook (update-initramfs -u) or boot with "
        "init=/usr/lib/tarn-info/init");
    return SetupOutcome::left;
  }

  std::string how = "machine ID derived from " + from.field +
                    (site ? " with the site key" : " with the project's key") + ", bound over " +
                    etc_id_;
  // An empty file goes straight to the bind. A set one has three cases: the same ID needs no bind,
  // one of another form is kept, and a different one of the derived form is covered.
  if (etc.kind == EtcId::set) {
    if (etc.id == id) return leave(etc_id_ + " already holds this board's derived machine ID");
    // A root that holds an ID of the form tarn-info derives (or a random
    // one of systemd's, committed to it) may be a copy of another board's
    // card: this board's own ID is taken over it, so that no board keeps
    // another's. An ID of another form was set on purpose and is kept.
    if (!is_machine_id_text(etc.id)) {
      return leave(etc_id_ +
                   " holds a machine ID set on the root, not one of the form the "
                   "boot path derives; it is kept");
    }
    how += " in place of the ID the root holds (another board's, or one committed to it)";
  }
  return write_and_bind(id, how);
}

// Writes the ID under the temporary name, renames it to machine-id in the run folder, and binds
// that over the root's file. The file on the root keeps its content, as the bind only covers it. A
// step that fails removes what was made, so no unbound machine-id file is meant to stay behind.
SetupOutcome Run::write_and_bind(const std::string& id, const std::string& how) {
  const std::string& run = request_.paths.run;
  const int run_fd = retry_after_signal(
      -1, [&] { return sys_.open(run.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  if (run_fd < 0) return fail("cannot open " + run + ": " + error_text(errno));
  OwnedFd run_owned(sys_, run_fd);
  const std::string target = run + "/machine-id";
  // A file of an earlier run cut short is no use.
  static_cast<void>(retry_after_signal(-1, [&] { return sys_.unlinkat(run_fd, kTempName, 0); }));
  const int fd = retry_after_signal(-1, [&] {
    // O_EXCL after the unlink makes sure the file is a new one, not something already lying under
    // that name.
    return sys_.openat(run_fd, kTempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0444);
  });
  if (fd < 0) return fail("cannot write " + target + ": " + error_text(errno));
  bool written = false;
  int error = 0;
  {
    OwnedFd owned(sys_, fd);
    // fchmod follows because the umask may have taken bits from the mode given to openat, and the
    // ID has to be readable by all.
    Result<void, IoError> wrote = write_all(sys_, fd, id + "\n");
    if (!wrote) {
      // Kept aside, since the close and the unlink below may change errno before the message is
      // built.
      error = errno;
    } else if (retry_after_signal(-1, [&] { return sys_.fchmod(fd, 0444); }) != 0) {
      error = errno;
    } else {
      written = true;
    }
  }
  // The rename comes after the file is complete and closed, so machine-id does not appear half
  // written.
  if (written && retry_after_signal(-1, [&] {
                   return sys_.renameat(run_fd, kTempName, run_fd, "machine-id");
                 }) != 0) {
    error = errno;
    written = false;
  }
  if (!written) {
    static_cast<void>(retry_after_signal(-1, [&] { return sys_.unlinkat(run_fd, kTempName, 0); }));
    return fail("cannot write " + target + ": " + error_text(error));
  }
  if (retry_after_signal(-1, [&] {
        // A bind mount takes no file system type and no data, hence the null pointers.
        return sys_.mount(target.c_str(), etc_id_.c_str(), nullptr, MS_BIND, nullptr);
      }) != 0) {
    error = errno;
    static_cast<void>(
        retry_after_signal(-1, [&] { return sys_.unlinkat(run_fd, "machine-id", 0); }));
    return fail("cannot bind " + target + " over " + etc_id_ + ": " + error_text(error));
  }
  // The ID itself is kept out of the log, as machine-id(5) asks.
  log_.line(how);
  return SetupOutcome::bound;
}

}  // namespace

// Takes the cheap answers first: the file is there, it fails for another reason than being
// missing, or the device tree has no such node. Only then is the driver loaded and the file waited
// for. `why` is filled in for each result but `there`.
FuseWait wait_for_fuses(SysCalls& sys, const BootPaths& paths, const char* fuse_wait, BootLog& log,
                        std::string& why) {
  const std::string fuses = paths.sys + kFuseFile;
  {
    const int probe = retry_after_signal(
        -1, [&] { return sys.open(fuses.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
    OwnedFd owned(sys, probe);
    if (probe >= 0) return FuseWait::there;
    // Waiting helps against a missing file alone; an error such as EACCES is reported at once.
    if (errno != ENOENT) {
      why = "cannot open " + fuses + ": " + error_text(errno);
      return FuseWait::missing;
    }
  }
  // The same tree is looked for under /proc and under /sys, and a node in either is enough, so one
  // of the two may be unmounted.
  if (!device_tree_has_ocotp(sys, paths.proc + "/device-tree") &&
      !device_tree_has_ocotp(sys, paths.sys + "/firmware/devicetree/base")) {
    why = "there is no " + fuses + " and the device tree has no OCOTP node for imx-ocotp";
    return FuseWait::no_node;
  }
  // read_small_file takes off the line end, so the release can serve as the folder name below the
  // modules folder.
  if (const std::optional<std::string> release =
          read_small_file(sys, paths.proc + "/sys/kernel/osrelease")) {
    load_fuse_driver(sys, paths.modules, *release);
  }
  // Read this late so that a bad TARN_FUSE_WAIT is logged only when there is a wait it would apply
  // to.
  const std::int64_t bound = fuse_wait_bound(fuse_wait, log);
  if (!wait_for_file(sys, fuses, bound)) {
    why = "no fuse file " + fuses + " within " + std::to_string(bound) +
          " ms (TARN_FUSE_WAIT): the fuse driver (nvmem-imx-ocotp) is not loaded or not "
          "bound to the OCOTP device";
    return FuseWait::missing;
  }
  return FuseWait::there;
}

SetupOutcome machine_id_setup(SysCalls& sys, const SetupRequest& request, BootLog& log) {
  Run run(sys, request, log);
  return run.go();
}

}  // namespace tarn::boot
