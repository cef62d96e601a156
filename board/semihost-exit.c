// SPDX-FileCopyrightText: 2026 The tarn-info developers
// SPDX-License-Identifier: MIT
// Ends the emulated machine with an exit status, through ARM semihosting
// (SYS_EXIT_EXTENDED), so the host sees how the guest's test script ended.
// QEMU must run with -semihosting-config enable=on,userspace=on.
//
// Usage: semihost-exit STATUS
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

enum {
  kSysExitExtended = 0x20,
  kApplicationExit = 0x20026,  // ADP_Stopped_ApplicationExit
};

int main(int argc, char** argv) {
  // The console may still hold the end of the log; QEMU stops at once.
  tcdrain(STDOUT_FILENO);
  unsigned long block[2] = {kApplicationExit, argc > 1 ? strtoul(argv[1], NULL, 10) : 1};
  register unsigned long op __asm__("r0") = kSysExitExtended;
  register unsigned long* arg __asm__("r1") = block;
  // A32 semihosting trap: SVC with the immediate 0x123456.
  __asm__ volatile("svc 0x123456" : "+r"(op) : "r"(arg) : "memory");
  return 1;  // only without semihosting
}
