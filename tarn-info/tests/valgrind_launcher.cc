// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Runs the tool under valgrind's memcheck for the end-to-end tests, in the
// place an emulator takes in a cross build:
//   valgrind_launcher [-0 ARGV0] EXECUTABLE ARGUMENT...
// The run must be free of memory errors and leaks of every kind and leave no
// descriptor open at exit but 0, 1 and 2. Then the tool's exit status is
// passed on; otherwise memcheck's log goes to standard error and the status
// is 99. It is a program, not a script, because a shell started in a removed
// working directory complains on standard error, which the tests read.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMemcheckFailed = 99;
constexpr int kLauncherFailed = 125;
// memcheck's log descriptor in the child: far above anything the tool opens.
constexpr int kLogFd = 100;

int refuse(const std::string& what) {
  const std::string line = "valgrind_launcher: " + what + ": " + std::strerror(errno) + "\n";
  static_cast<void>(write(STDERR_FILENO, line.data(), line.size()));
  return kLauncherFailed;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// No error, every block freed, and only the three standard descriptors and
// the log itself open at exit (memcheck lists its log as inherited).
bool clean(const std::string& log, const std::string& log_path) {
  if (log.find("ERROR SUMMARY: 0 errors") == std::string::npos) return false;
  if (log.find("All heap blocks were freed") == std::string::npos) return false;
  if (log.find("FILE DESCRIPTORS: 4 open (3 std) at exit") == std::string::npos) return false;
  const std::regex open_line("Open file descriptor [0-9]+: (.*)");
  for (std::sregex_iterator it(log.begin(), log.end(), open_line), end; it != end; ++it) {
    if ((*it)[1] != log_path) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::size_t next = 0;
  std::string argv0;
  if (args.size() >= 2 && args[0] == "-0") {
    argv0 = args[1];
    next = 2;
  }
  if (next >= args.size()) {
    errno = EINVAL;
    return refuse("usage: valgrind_launcher [-0 ARGV0] EXECUTABLE ARGUMENT...");
  }
  const std::string executable = args[next++];
  if (argv0.empty()) argv0 = executable;

  std::string dir = "/tmp/tarn-valgrind-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return refuse("mkdtemp");
  const std::string log_path = dir + "/memcheck.log";
  const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) return refuse("open " + log_path);

  // memcheck hands the tool the name it was started by, and looks a name
  // without "/" up in PATH: a link of that name, first in PATH, carries
  // ARGV0 through. A name with "/" cannot be given; the tool's own path
  // stands in for it, which the tool reads alike (neither is a selector).
  std::string program = executable;
  std::string link;
  if (argv0.find('/') == std::string::npos && argv0 != "." && argv0 != "..") {
    link = dir + "/" + argv0;
    if (symlink(executable.c_str(), link.c_str()) != 0) return refuse("symlink " + link);
    program = argv0;
  }

  std::vector<std::string> words = {TARN_VALGRIND,
                                    "--error-exitcode=" + std::to_string(kMemcheckFailed),
                                    "--leak-check=full",
                                    "--errors-for-leak-kinds=all",
                                    "--show-leak-kinds=all",
                                    "--track-fds=yes",
                                    "--log-fd=" + std::to_string(kLogFd),
                                    program};
  words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  std::vector<char*> child_argv;
  for (std::string& word : words) child_argv.push_back(word.data());
  child_argv.push_back(nullptr);
  const char* path = std::getenv("PATH");
  const std::string search = dir + ":" + (path != nullptr ? path : "/usr/bin:/bin");

  const pid_t child = fork();
  if (child < 0) return refuse("fork");
  if (child == 0) {
    // The tool starts with 0, 1 and 2 alone, as it does on a board: what the
    // test runner left open would otherwise show as the tool's.
    if (dup2(log, kLogFd) != kLogFd) _exit(kLauncherFailed);
    close_range(3, kLogFd - 1, 0);
    close_range(kLogFd + 1, ~0U, 0);
    setenv("PATH", search.c_str(), 1);
    // What Debian's valgrind wrapper script sets before it starts the real one.
    setenv("GLIBCXX_FORCE_NEW", "1", 1);
    execv(child_argv[0], child_argv.data());
    _exit(kLauncherFailed);
  }
  close(log);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return refuse("waitpid");
  }

  const std::string text = read_all(log_path);
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) != kMemcheckFailed &&
                  WEXITSTATUS(status) != kLauncherFailed && clean(text, log_path);
  if (!link.empty()) unlink(link.c_str());
  unlink(log_path.c_str());
  rmdir(dir.c_str());
  if (!ok) {
    const std::string report =
        "valgrind_launcher: memcheck found a fault in " + executable + "\n" + text;
    static_cast<void>(write(STDERR_FILENO, report.data(), report.size()));
    return kMemcheckFailed;
  }
  return WEXITSTATUS(status);
}
