// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
#include "tool_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarn::testing {
namespace {

// Starts a program in a forked child and collects what it writes and how it exits. run_tool builds
// the argument and environment strings first, opens the pipes, forks, and passes everything
// ready-made to exec_child, which rearranges descriptors, directory and user before execve. The
// parent meanwhile closes its write ends, drains the pipes until end of file and only then waits
// for the child. Failures in the parent throw, while failures in the child show only as exit
// status 126 or 127.
std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> items;
  std::string item;
  for (const char c : list) {
    if (c == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

// The command line: the tool itself, or an emulator running it for a cross
// build, told to pass argv0 on.
std::string executable_of(const ToolInvocation& invocation) {
  return invocation.executable.empty() ? built_tool() : invocation.executable;
}

std::vector<std::string> command_line(const ToolInvocation& invocation) {
  std::vector<std::string> words = split_list(TARN_INFO_LAUNCHER);
  if (words.empty()) {
    words.push_back(invocation.argv0);
  } else {
    // With launcher "emu;-x", argv0 "t" and args {"a"}, the words are emu -x -0 t EXECUTABLE a.
    // Without a launcher argv0 stands first, and the file to run reaches execve separately.
    words.push_back("-0");
    words.push_back(invocation.argv0);
    words.push_back(executable_of(invocation));
  }
  words.insert(words.end(), invocation.args.begin(), invocation.args.end());
  return words;
}

// Built from nothing, so the test's own variables do not leak in, apart from those starting with
// QEMU_. A rootfs_base holding an empty string still sets ROOTFS_BASE, to nothing; only a missing
// optional leaves it unset.
std::vector<std::string> environment(const ToolInvocation& invocation) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
  for (char** var = environ; *var != nullptr; ++var) {
    if (std::strncmp(*var, "QEMU_", 5) == 0) env.emplace_back(*var);
  }
  if (invocation.rootfs_base) env.push_back("ROOTFS_BASE=" + *invocation.rootfs_base);
  return env;
}

// The pointers borrow the strings' storage, so `words` must outlive the result and stay
// unmodified. The closing null is the end marker execve requires.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> result;
  for (std::string& word : words) result.push_back(word.data());
  result.push_back(nullptr);
  return result;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Reads both pipes in turn as data arrives: reading one to its end first could deadlock with a
// child blocked on the other, full one. Takes over the descriptors and closes them at end of file;
// -1 means no pipe, and poll skips negative entries.
void drain(int out_fd, int err_fd, ToolOutcome& outcome) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      check(false, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up may arrive alone, and the read then returns
      // 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// Puts a fresh descriptor for `path` at `target`; false on failure.
bool open_at(const char* path, int flags, int target) {
  const int fd = open(path, flags);
  if (fd < 0) return false;
  // open returns the lowest free number, so it can land on the target itself when that was closed;
  // closing it here would undo the work.
  if (fd == target) return true;
  const bool moved = dup2(fd, target) == target;
  close(fd);
  return moved;
}

// Runs in the forked child, so only async-signal-safe calls: the test may
// have other threads. `out_write` is -1 unless stdout is to be a pipe.
[[noreturn]] void exec_child(const ToolInvocation& invocation, int out_write, int err_write,
                             const char* program, char* const* argv, char* const* envp) {
  bool ok = open_at("/dev/null", O_RDWR, STDIN_FILENO);
  if (invocation.stdout_target == StdoutTarget::DevFull) {
    ok = ok && open_at("/dev/full", O_WRONLY, STDOUT_FILENO);
  } else if (out_write >= 0) {
    ok = ok && dup2(out_write, STDOUT_FILENO) == STDOUT_FILENO;
  }
  if (invocation.stderr_target == StderrTarget::DevFull) {
    ok = ok && open_at("/dev/full", O_WRONLY, STDERR_FILENO);
  } else {
    ok = ok && dup2(err_write, STDERR_FILENO) == STDERR_FILENO;
  }
  if (!ok) _exit(126);
  // The closing waits until every open is done, since a later open would otherwise take the freed
  // number.
  if (invocation.stdout_target == StdoutTarget::Closed) close(STDOUT_FILENO);
  if (invocation.close_stdin) close(STDIN_FILENO);
  if (invocation.close_stderr || invocation.stderr_target == StderrTarget::Closed) {
    close(STDERR_FILENO);
  }
  if (!invocation.working_directory.empty()) {
    const char* directory = invocation.working_directory.c_str();
    if (chdir(directory) != 0) _exit(126);
    // The path is resolved again after chdir, so a relative one would be looked up inside the new
    // directory.
    if (invocation.remove_working_directory && rmdir(directory) != 0) _exit(126);
  }
  // The user id goes last, because giving up root first would take away the right to change
  // groups.
  if (invocation.run_as) {
    // Root's supplementary groups would still open group-readable files.
    if (setgroups(0, nullptr) != 0 || setgid(*invocation.run_as) != 0 ||
        setuid(*invocation.run_as) != 0) {
      _exit(126);
    }
  }
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

std::string built_tool() { return TARN_INFO_EXE; }

ToolOutcome run_tool(const ToolInvocation& invocation) {
  std::vector<std::string> words = command_line(invocation);
  std::vector<std::string> env = environment(invocation);
  std::vector<char*> argv = pointers(words);
  std::vector<char*> envp = pointers(env);
  const std::vector<std::string> launcher = split_list(TARN_INFO_LAUNCHER);
  const std::string program = launcher.empty() ? executable_of(invocation) : launcher.front();

  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // Close-on-exec keeps the original pipe ends out of the started program; the copies dup2 makes
  // on 1 and 2 stay open.
  check(pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");
  if (invocation.stdout_target == StdoutTarget::Capture ||
      invocation.stdout_target == StdoutTarget::BrokenPipe) {
    check(pipe2(out_pipe, O_CLOEXEC) == 0, "pipe");
  }
  if (invocation.stdout_target == StdoutTarget::BrokenPipe) {
    close(out_pipe[0]);  // no reader left anywhere: every write gets EPIPE
    out_pipe[0] = -1;
  }

  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) {
    exec_child(invocation, out_pipe[1], err_pipe[1], program.c_str(), argv.data(), envp.data());
  }

  // End of file comes only once every write end is closed, so drain would hang if the parent kept
  // its own.
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  ToolOutcome outcome;
  drain(out_pipe[0], err_pipe[0], outcome);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) check(errno == EINTR, "waitpid");
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  return outcome;
}

}  // namespace tarn::testing
