#pragma once

// The application log directory on this platform.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/error.h"

namespace kelvorin::shell {

// Reads an environment variable: its value, or nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// $XDG_STATE_HOME/<identifier> when XDG_STATE_HOME is an absolute path; else
// $HOME/.local/state/<identifier> when HOME is an absolute path; else the same under the
// home directory that `account_home` names (asked only then); else an error. Pure.
std::expected<std::filesystem::path, Error> app_log_dir_for(
    std::string_view identifier, const EnvLookup& env,
    const std::function<std::optional<std::string>()>& account_home);

// The same from the process's environment and password database. Any thread.
std::expected<std::filesystem::path, Error> app_log_dir_from_system(std::string_view identifier);

// Where the log goes when no home is known: "<identifier>-<effective user id>" in $TMPDIR
// when that is set and not empty, else in /tmp. Anyone may make that folder first, so
// make it with make_private_directory (private_files.h) and write to it only when that
// succeeds. Reads the effective user id, else pure.
std::filesystem::path temporary_log_dir_for(std::string_view identifier, const EnvLookup& env);

// The same from the process's environment. Any thread.
std::filesystem::path temporary_log_dir_from_system(std::string_view identifier);

}  // namespace kelvorin::shell
