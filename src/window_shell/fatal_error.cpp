/*
 * Writes the text and a line feed to standard error, flushes it, then exits with
 * FATAL_EXIT_STATUS.
 */
#include "window_shell/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace kelvorin::shell {

void exit_with_fatal_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(FATAL_EXIT_STATUS);
}

}  // namespace kelvorin::shell
