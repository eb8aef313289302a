#include "lib/startup/diagnostic_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "window_shell/posix/unique_fd.h"
#include "window_shell/system/log_dir.h"
#include "window_shell/system/private_files.h"

namespace kelvorin {

namespace {

// Tries again while a signal interrupts the call.
template <typename Call>
auto retrying(Call call) {
  decltype(call()) result = 0;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves the full log, open as `log` and seen as `opened`, to `previous`; answers whether
// the caller should open the log afresh. Two writers that both found the log full must
// not both rename: the second would move the new file over the full one and lose it. So
// the rename happens under an exclusive lock on the full file itself, and only while the
// log's name still leads to that file; every writer that renames holds the lock on what
// it renames, so the name cannot change in between. A writer that finds the lock taken
// does not wait: its line joins the full file, which is being moved and keeps it whole.
// The lock goes with the caller's descriptor when it closes the file.
bool move_aside(const shell::UniqueFd& log, const struct stat& opened,
                const std::filesystem::path& file, const std::filesystem::path& previous) {
  if (retrying([&] { return ::flock(log.get(), LOCK_EX | LOCK_NB); }) != 0) return false;
  struct stat named {};
  if (::lstat(file.c_str(), &named) != 0 || !same_file(named, opened)) return true;
  return ::rename(file.c_str(), previous.c_str()) == 0;
}

}  // namespace

std::string redacted(std::string_view text) {
  const auto cut = text.find_first_of("?#");
  if (cut == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, cut));
  out += "?[redacted]";
  return out;
}

std::string format_log_line(std::chrono::system_clock::time_point now, std::string_view message) {
  const auto since_epoch = now.time_since_epoch();
  const auto milliseconds =
      since_epoch.count() < 0
          ? 0
          : std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  std::string line = "[";
  line += std::to_string(milliseconds);
  line += "] ";
  line += message;
  line += '\n';
  return line;
}

std::optional<std::filesystem::path> log_directory(const shell::AppHandle& app) {
  if (auto directory = app.app_log_dir()) {
    if (!shell::make_own_directory(*directory)) return std::nullopt;
    return *directory;
  }
  auto directory = shell::temporary_log_dir_from_system(app.config().identifier);
  if (!shell::make_private_directory(directory)) return std::nullopt;
  return directory;
}

void append_log_line(const std::filesystem::path& directory, std::string_view message,
                     std::chrono::system_clock::time_point now, std::uintmax_t rotate_at) {
  const std::filesystem::path file = directory / LOG_FILE_NAME;
  const std::filesystem::path previous = directory / PREVIOUS_LOG_FILE_NAME;
  // A new file after a rotation is almost empty; the third try takes the file as it is, so
  // that a writer never loops.
  for (int attempt = 0; attempt < 3; ++attempt) {
    shell::UniqueFd log(retrying([&] {
      return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }));
    if (!log.valid()) return;
    struct stat opened {};
    if (::fstat(log.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    // Earlier versions made the file readable by everyone.
    if ((opened.st_mode & 077) != 0) ::fchmod(log.get(), opened.st_mode & 0700);
    if (static_cast<std::uintmax_t>(opened.st_size) >= rotate_at && attempt < 2 &&
        move_aside(log, opened, file, previous)) {
      continue;
    }
    const std::string line = format_log_line(now, message);
    // One write: with O_APPEND the kernel places it whole at the end of the file, which is
    // what keeps concurrent lines apart. A short write is not continued, since a second
    // write could land after another writer's line. A writer that opened the file just
    // before it was moved aside appends to the moved file, whole as well.
    retrying([&] { return ::write(log.get(), line.data(), line.size()); });
    return;
  }
}

void deep_link_log(const shell::AppHandle& app, std::string_view message) {
  try {
    if (auto directory = log_directory(app)) {
      append_log_line(*directory, message, std::chrono::system_clock::now());
    }
  } catch (...) {
    // Logging never fails its caller, not even for want of memory.
  }
}

}  // namespace kelvorin
