#include "window_shell/plugins/single_instance/launch.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace kelvorin::shell {
namespace {

// The Wayland token takes precedence: a launcher that sets both means it for Wayland, and
// GLib's launcher sets only the older variable, also on Wayland.
std::string activation_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return is_activation_token(value) ? std::string(value) : std::string();
  }
  return {};
}

}  // namespace

Launch current_launch(std::vector<std::string> args) {
  Launch launch;
  launch.args = std::move(args);
  // get_current_dir_name() would prefer $PWD, which can name a symbolic link or be
  // stale; getcwd(NULL, 0) reports the folder itself, however long its path.
  std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
  if (cwd) launch.cwd = cwd.get();
  launch.activation_token = activation_token_from_environment();
  return launch;
}

}  // namespace kelvorin::shell
