#include "window_shell/plugins/single_instance/socket_paths.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

#include "window_shell/private_files.h"

namespace kelvorin::shell {
namespace {

bool usable_app_id(std::string_view app_id) {
  return !app_id.empty() && app_id.front() != '.' &&
         app_id.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::expected<std::string, SingleInstanceError> private_directory(std::string_view app_id,
                                                                  std::string_view parent) {
  std::string directory(parent);
  directory += '/';
  directory += app_id;
  directory += '-';
  directory += std::to_string(::geteuid());

  if (auto made = make_private_directory(directory); !made) {
    const auto code = made.error().code == PrivateDirError::Code::Unsafe
                          ? SingleInstanceError::Code::UnsafeDirectory
                          : SingleInstanceError::Code::System;
    return std::unexpected(SingleInstanceError{code, std::move(made.error().message)});
  }
  return directory;
}

}  // namespace

std::expected<SocketPaths, SingleInstanceError> resolve_socket_paths(
    std::string_view app_id, std::string_view fallback_parent) {
  if (!usable_app_id(app_id)) {
    return std::unexpected(SingleInstanceError{SingleInstanceError::Code::InvalidAppId,
                                               "unusable application identifier"});
  }

  SocketPaths paths;
  // Relative values are to be ignored, as the XDG Base Directory Specification says.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    paths.directory = runtime;
  } else {
    auto directory = private_directory(app_id, fallback_parent);
    if (!directory) return std::unexpected(directory.error());
    paths.directory = std::move(*directory);
  }

  std::string base = paths.directory + "/" + std::string(app_id);
  paths.socket = base + ".sock";
  paths.lock = base + ".lock";
  if (paths.socket.size() >= sizeof(sockaddr_un::sun_path)) {
    return std::unexpected(SingleInstanceError{SingleInstanceError::Code::PathTooLong,
                                               paths.socket + " is too long for a socket"});
  }
  return paths;
}

}  // namespace kelvorin::shell
