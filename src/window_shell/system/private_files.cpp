/*
 * Makes folders that only this user can open, and switches the process umask to 077 while keeping
 * the one it replaced. make_private_directory checks whatever stands at the path after mkdir.
 * make_own_directory creates missing parents one by one at 0700 and tightens an existing folder.
 * The umask saved in g_user_umask by make_created_files_private is what restore_user_umask puts
 * back.
 */
#include "window_shell/system/private_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvorin::shell {

namespace {

std::unexpected<PrivateDirError> system_failure(const char* call,
                                                const std::filesystem::path& path) {
  // errno is copied first, since building the message may change it.
  const int error = errno;
  return std::unexpected(
      PrivateDirError{PrivateDirError::Code::System,
                      std::string(call) + " " + path.string() + ": " + std::strerror(error)});
}

// All bits set marks that no umask was saved. A umask uses only the low nine bits, so a real one
// never equals this.
constexpr mode_t NO_UMASK = ~mode_t{0};
// Written once in main before any thread starts, read afterwards only.
mode_t g_user_umask = NO_UMASK;

bool made_or_there(const std::filesystem::path& directory) {
  // An existing entry counts as success here; the callers then lstat it to see what it is.
  return ::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::expected<void, PrivateDirError> make_private_directory(
    const std::filesystem::path& directory) {
  if (!made_or_there(directory)) return system_failure("mkdir", directory);
  struct stat info {};
  if (::lstat(directory.c_str(), &info) != 0) return system_failure("lstat", directory);
  // lstat does not follow links, so a link at the path fails S_ISDIR. A folder with mode 0750
  // fails the 077 test.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    return std::unexpected(PrivateDirError{
        PrivateDirError::Code::Unsafe,
        directory.string() + " is not a folder of this user's that only this user can open"});
  }
  return {};
}

std::expected<void, PrivateDirError> make_own_directory(const std::filesystem::path& directory) {
  struct stat info {};
  if (::lstat(directory.c_str(), &info) != 0) {
    if (errno != ENOENT) return system_failure("lstat", directory);
    // Not std::filesystem::create_directories: it makes every folder 0777 less the umask.
    std::filesystem::path partial;
    for (const auto& part : directory) {
      partial /= part;
      if (!made_or_there(partial)) return system_failure("mkdir", partial);
    }
    if (::lstat(directory.c_str(), &info) != 0) return system_failure("lstat", directory);
  }
  if (S_ISLNK(info.st_mode)) return {};
  if (!S_ISDIR(info.st_mode)) {
    return std::unexpected(
        PrivateDirError{PrivateDirError::Code::Unsafe, directory.string() + " is not a folder"});
  }
  if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 &&
      ::chmod(directory.c_str(), info.st_mode & 07700) != 0) {
    return system_failure("chmod", directory);
  }
  return {};
}

void make_created_files_private() {
  const mode_t before = ::umask(077);
  // Only the first call records the umask, so a second call does not save 077 over the user's own.
  if (g_user_umask == NO_UMASK) g_user_umask = before;
}

void restore_user_umask() {
  if (g_user_umask != NO_UMASK) ::umask(g_user_umask);
}

}  // namespace kelvorin::shell
