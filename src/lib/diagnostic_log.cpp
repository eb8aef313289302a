#include "lib/diagnostic_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace kelvorin {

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

std::filesystem::path temporary_log_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

void append_log_line(const std::filesystem::path& directory, std::string_view message,
                     std::chrono::system_clock::time_point now) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return;
  const std::filesystem::path file = directory / LOG_FILE_NAME;
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string line = format_log_line(now, message);
  // One write: with O_APPEND the kernel places it whole at the end of the file, which is
  // what keeps concurrent lines apart. A short write is not continued, since a second
  // write could land after another writer's line.
  ssize_t written = 0;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  ::close(fd);
}

void deep_link_log(const shell::AppHandle& app, std::string_view message) {
  try {
    const auto directory = app.app_log_dir();
    append_log_line(directory ? *directory : temporary_log_directory(), message,
                    std::chrono::system_clock::now());
  } catch (...) {
    // Logging never fails its caller, not even for want of memory.
  }
}

}  // namespace kelvorin
