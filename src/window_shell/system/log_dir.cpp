/*
 * Finds where the application's log goes. app_log_dir_for and temporary_log_dir_for take the
 * environment as a lookup function, and the _from_system wrappers bind them to getenv and the
 * password database. The password database is read only when neither XDG_STATE_HOME nor HOME is an
 * absolute path.
 */
#include "window_shell/system/log_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kelvorin::shell {

namespace {

// The XDG base directory rules ignore relative paths.
std::optional<std::filesystem::path> absolute(const std::optional<std::string>& value) {
  // An unset, empty or relative value counts as absent, so XDG_STATE_HOME=state falls through to
  // HOME.
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::string> from_environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_from_password_database() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system sets no bound; a 16384-byte buffer is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A failed lookup, a uid with no entry, and an entry without a home directory all answer
  // nothing.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::expected<std::filesystem::path, Error> app_log_dir_for(
    std::string_view identifier, const EnvLookup& env,
    const std::function<std::optional<std::string>()>& account_home) {
  if (auto state = absolute(env("XDG_STATE_HOME"))) return *state / identifier;
  auto home = absolute(env("HOME"));
  if (!home) home = absolute(account_home());
  if (!home) return std::unexpected(Error("no home directory is known"));
  return *home / ".local" / "state" / identifier;
}

std::expected<std::filesystem::path, Error> app_log_dir_from_system(std::string_view identifier) {
  return app_log_dir_for(identifier, from_environment, home_from_password_database);
}

std::filesystem::path temporary_log_dir_for(std::string_view identifier, const EnvLookup& env) {
  auto parent = env("TMPDIR");
  // An unset TMPDIR and an empty one both fall back to /tmp. For example, identifier app and
  // effective uid 1000 give /tmp/app-1000.
  if (!parent || parent->empty()) parent = "/tmp";
  std::string name(identifier);
  name += '-';
  name += std::to_string(::geteuid());
  return std::filesystem::path(*parent) / name;
}

std::filesystem::path temporary_log_dir_from_system(std::string_view identifier) {
  return temporary_log_dir_for(identifier, from_environment);
}

}  // namespace kelvorin::shell
