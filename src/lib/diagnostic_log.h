#pragma once

// The one diagnostic writer: "deep-link.log" in the application's log directory. Any
// thread may call it; it never fails its caller and takes no lock. Each line goes to the
// file in one append, so lines of concurrent writers never mix.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "window_shell/app_handle.h"

namespace kelvorin {

inline constexpr std::string_view LOG_FILE_NAME = "deep-link.log";

// Appends "[<ms since epoch>] <message>" to the log in the application's log directory,
// or in the temporary directory when that cannot be determined. Insert URL and argument
// texts through redacted(). Any thread; never fails, never throws.
void deep_link_log(const shell::AppHandle& app, std::string_view message);

// A URL or argument text as the log may show it: sign-in links carry authorisation codes
// in their query, and the log file is readable by other local users, so everything from
// the first "?" or "#" on is replaced by "?[redacted]".
std::string redacted(std::string_view text);

// "[" + milliseconds since the Unix epoch (0 before it) + "] " + message + "\n".
std::string format_log_line(std::chrono::system_clock::time_point now, std::string_view message);

// $TMPDIR when set and not empty, else /tmp: where the log goes when the application log
// directory cannot be determined.
std::filesystem::path temporary_log_directory();

// Creates `directory` with its parents when missing, then appends the line for `message`
// to its "deep-link.log" (created 0666 less the umask) in a single write. Every failure
// is swallowed: the line is then lost.
void append_log_line(const std::filesystem::path& directory, std::string_view message,
                     std::chrono::system_clock::time_point now);

}  // namespace kelvorin
