/*
 * Works out where a launch's socket and lock file go. That is $XDG_RUNTIME_DIR when it is
 * absolute; otherwise it is a per-user folder under the fallback parent, which
 * make_private_directory creates or checks. The app id must be a plain file name, and the socket
 * path together with its NUL must fit in sun_path. When the private folder is refused as unsafe,
 * the message comes from unsafe_directory_advice and depends on what lstat finds at that path.
 */
#include "window_shell/plugins/single_instance/socket_paths.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "window_shell/system/private_files.h"

namespace kelvorin::shell {
namespace {

bool usable_app_id(std::string_view app_id) {
  // This rejects an empty id, names starting with "." (including "." and ".."), and any "/" or
  // NUL. The two-character view is needed because a plain "/\0" literal would stop before the NUL.
  return !app_id.empty() && app_id.front() != '.' &&
         app_id.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::expected<std::string, SingleInstanceError> private_directory(std::string_view app_id,
                                                                  std::string_view parent) {
  std::string directory(parent);
  directory += '/';
  directory += app_id;
  directory += '-';
  // The effective uid in the name keeps users who share the parent apart, e.g. "/tmp/app-1000" for
  // uid 1000.
  directory += std::to_string(::geteuid());

  auto made = make_private_directory(directory);
  if (!made && made.error().code == PrivateDirError::Code::Unsafe) {
    struct stat info {};
    // lstat, not stat, so a link at the path is described as a link rather than as what it points
    // to.
    if (::lstat(directory.c_str(), &info) == 0) {
      return std::unexpected(
          SingleInstanceError{SingleInstanceError::Code::UnsafeDirectory,
                              unsafe_directory_advice(directory, info, ::geteuid())});
    }
    // If lstat cannot describe the path, the folder helper's own message is kept, still as
    // UnsafeDirectory.
    return std::unexpected(SingleInstanceError{SingleInstanceError::Code::UnsafeDirectory,
                                               std::move(made.error().message)});
  }
  if (!made) {
    return std::unexpected(
        SingleInstanceError{SingleInstanceError::Code::System, std::move(made.error().message)});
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
  // An unset or relative value falls back to the private folder.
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
  // sun_path must also hold the terminating NUL, so the path must be strictly shorter. On Linux,
  // where sun_path has 108 bytes, a 108-character path is refused.
  if (paths.socket.size() >= sizeof(sockaddr_un::sun_path)) {
    return std::unexpected(SingleInstanceError{SingleInstanceError::Code::PathTooLong,
                                               paths.socket + " is too long for a socket"});
  }
  return paths;
}

std::string unsafe_directory_advice(const std::string& directory, const struct stat& info,
                                    uid_t user) {
  const std::string runtime_folder = "/run/user/" + std::to_string(user);
  const std::string elsewhere = "or set XDG_RUNTIME_DIR to this user's runtime folder (usually " +
                                runtime_folder + "), and start again";
  const std::string what = directory +
                           ", the private folder for the socket that keeps this application to one "
                           "instance, ";
  // The cases are checked in order: not a folder, then the wrong owner, then the mode. Only the
  // last can be mended with chmod.
  if (!S_ISDIR(info.st_mode)) {
    return what + "is a link or a file, not a folder: remove it, " + elsewhere;
  }
  if (info.st_uid != user) {
    return what + "belongs to another user (uid " + std::to_string(info.st_uid) +
           "), so this user's launches cannot meet there: have that user or an "
           "administrator remove it, " +
           elsewhere;
  }
  char mode[8];
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits. For example, a folder
  // with mode 0755 prints as "0755".
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return what + "is open to other users (mode " + mode + "): close it with \"chmod 700 " +
         directory + "\", " + elsewhere;
}

}  // namespace kelvorin::shell
