#pragma once

// The one diagnostic writer: "deep-link.log" in the application's log directory. Any
// thread may call it; it never fails its caller. Each line goes to the file in one append,
// so lines of concurrent writers never mix. The folder and the file are this user's alone,
// and the log is bounded: a full file is moved to "deep-link.log.1" and a new one begun.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/app_handle.h"

namespace kelvorin {

inline constexpr std::string_view LOG_FILE_NAME = "deep-link.log";
inline constexpr std::string_view PREVIOUS_LOG_FILE_NAME = "deep-link.log.1";
// Once the log holds this many bytes, the next line begins a new file.
inline constexpr std::uintmax_t LOG_ROTATION_BYTES = std::uintmax_t{10} * 1024 * 1024;

// The program's one diagnostic writer: every component's lines go through it, not only
// those about links; the name and the file's name are the system's own. Appends
// "[<ms since epoch>] <message>" to the log in the folder log_directory() gives. Insert URL
// and argument texts through redacted(). Any thread; never fails, never throws.
void deep_link_log(const shell::AppHandle& app, std::string_view message);

// A URL or argument text as the log may show it: sign-in links carry authorisation codes
// in their query, and the log may outlive the session or be copied into a bug report, so
// everything from the first "?" or "#" on is replaced by "?[redacted]".
std::string redacted(std::string_view text);

// "[" + milliseconds since the Unix epoch (0 before it) + "] " + message + "\n".
std::string format_log_line(std::chrono::system_clock::time_point now, std::string_view message);

// The folder for the next line, made ready: the application's log directory, made 0700
// with its missing parents (or closed to others when an earlier version left it open);
// when no home is known, a private folder of this user's in the temporary folder, which
// is refused when it is a link, not ours or open to others. Nothing when neither is
// usable. Any thread.
std::optional<std::filesystem::path> log_directory(const shell::AppHandle& app);

// Appends the line for `message` to "deep-link.log" in `directory` in a single write. The
// file is made 0600 and never opened through a link. When it already holds `rotate_at`
// bytes or more, it is first renamed to "deep-link.log.1", replacing the one before, and
// the line begins a new file. Every failure is swallowed: the line is then lost.
void append_log_line(const std::filesystem::path& directory, std::string_view message,
                     std::chrono::system_clock::time_point now,
                     std::uintmax_t rotate_at = LOG_ROTATION_BYTES);

}  // namespace kelvorin
