#include "lib/run.h"
#include "window_shell/system/private_files.h"

int main(int argc, char** argv) {
  // Website data, cache, log and sockets are the user's alone, whoever makes them.
  kelvorin::shell::make_created_files_private();
  kelvorin::run(argc, argv);
}
