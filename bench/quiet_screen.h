// Standard output sent to /dev/null while a benchmark runs a routine that talks to the terminal.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// The saved standard output, for restore_screen.
inline int quiet_screen() {
  std::fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  return saved;
}

inline void restore_screen(int saved) {
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
}
