#pragma once

// Where the running instance listens and where launches meet to decide who runs.

#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

#include "window_shell/plugins/single_instance/single_instance_error.h"

namespace kelvorin::shell {

struct SocketPaths {
  std::string directory;
  std::string socket;  // "<directory>/<app_id>.sock"
  std::string lock;    // "<directory>/<app_id>.lock"
};

// The paths for `app_id`. The folder is $XDG_RUNTIME_DIR when it is set to an absolute
// path (that folder is the user's own by definition). Otherwise it is
// "<fallback_parent>/<app_id>-<uid>", made with mode 0700 when it does not exist; one that
// exists must be a real folder (not a link) owned by this user with no access for group
// or others, or the result is UnsafeDirectory, with a message from unsafe_directory_advice:
// in a shared folder such as /tmp anyone can make it first. Safe to call from any thread,
// though it reads the environment.
std::expected<SocketPaths, SingleInstanceError> resolve_socket_paths(
    std::string_view app_id, std::string_view fallback_parent);

// Why `directory`, the private folder refused above, is no place for the socket of `user`,
// as lstat() found it (`info`), and what the user can do about it: the folder is named,
// and the advice fits the case (another user's folder cannot be closed, only removed).
std::string unsafe_directory_advice(const std::string& directory, const struct stat& info,
                                    uid_t user);

}  // namespace kelvorin::shell
