#include "window_shell/plugins/single_instance/launch.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace kelvorin::shell {

Launch current_launch(int argc, const char* const* argv) {
  Launch launch;
  launch.args.assign(argv, argv + argc);
  // get_current_dir_name() would prefer $PWD, which can name a symbolic link or be
  // stale; getcwd(NULL, 0) reports the folder itself, however long its path.
  std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
  if (cwd) launch.cwd = cwd.get();
  return launch;
}

}  // namespace kelvorin::shell
