// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
/* resident COMMAND [ARG...]: runs COMMAND (its standard output discarded),
 * stops it as it exits, and prints how many KiB of its memory were resident
 * at that moment, counted page by page from /proc/PID/pagemap.
 *
 * Why not the peak that getrusage() (GNU time's %M) reports: since Linux 6.2
 * the kernel keeps a process's page counts in per-CPU counters and reads only
 * their shared part, which moves in steps of 32 pages. %M is therefore the
 * true figure rounded down by up to 31 pages per kind of memory: it cannot
 * tell apart two programs within 128 KiB of each other, and a few pages more
 * can make it jump by 128 KiB. This count is exact. For the short runs
 * measured here, nothing is unmapped before exit, so it is also the peak. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static long resident_kib(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/maps", (int)pid);
  FILE* maps = fopen(path, "r");
  snprintf(path, sizeof path, "/proc/%d/pagemap", (int)pid);
  int pagemap = open(path, O_RDONLY);
  if (maps == NULL || pagemap < 0) return -1;
  const long page = sysconf(_SC_PAGESIZE);
  long pages = 0;
  char line[512];
  while (fgets(line, sizeof line, maps) != NULL) {
    unsigned long start, end;
    if (sscanf(line, "%lx-%lx", &start, &end) != 2) continue;
    if (strstr(line, "[vsyscall]") != NULL) continue; /* not in the page tables */
    for (unsigned long address = start; address < end; address += (unsigned long)page) {
      uint64_t entry = 0;
      off_t at = (off_t)(address / (unsigned long)page * sizeof entry);
      if (pread(pagemap, &entry, sizeof entry, at) == (ssize_t)sizeof entry && (entry >> 63))
        ++pages;
    }
  }
  fclose(maps);
  close(pagemap);
  return pages * page / 1024;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: resident COMMAND [ARG...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO); /* only the count goes to standard output */
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    execvp(argv[1], argv + 1);
    fprintf(stderr, "resident: %s: %s\n", argv[1], strerror(errno));
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0); /* stopped by the exec */
  if (!WIFSTOPPED(status)) return 1;
  ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
  ptrace(PTRACE_CONT, pid, NULL, NULL);
  long kib = -1;
  for (;;) {
    if (waitpid(pid, &status, 0) < 0) return 1;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int deliver = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      kib = resident_kib(pid);
    } else {
      deliver = WSTOPSIG(status); /* a signal for the program: pass it on */
    }
    ptrace(PTRACE_CONT, pid, NULL, (void*)(long)deliver);
  }
  if (kib < 0) return 1;
  printf("%ld\n", kib);
  return 0;
}
