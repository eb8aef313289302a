#pragma once

// A page-command call as the window shell hands it to a plug-in or to the command
// dispatcher, after the access authority admitted it.

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/app_handle.h"

namespace kelvorin::shell {

// The one-shot answer channel of a call. Copies share one channel. The first resolve or
// reject answers the call; later ones do nothing. A call taken but never answered is
// rejected with "command was dropped without an answer" when the last copy goes.
class Answer {
 public:
  using Deliver = std::function<void(std::expected<nlohmann::json, std::string>)>;

  // `deliver` receives the one answer, on the thread that answers.
  explicit Answer(Deliver deliver);

  // Answers with a JSON value. Any thread, any time.
  void resolve(nlohmann::json value) const;
  // Answers with an error message; the page's promise rejects with it. Any thread.
  void reject(std::string message) const;
  // Whether the call has been answered. Any thread.
  bool answered() const;

 private:
  struct Channel;
  std::shared_ptr<Channel> m_channel;
};

// What begins the command key of every plug-in and module: "plugin:<module>|<command>".
inline constexpr std::string_view PLUGIN_COMMAND_PREFIX = "plugin:";

// The two parts of a plug-in's command key.
struct PluginCommandKey {
  std::string_view module;
  std::string_view command;
};

// Splits "plugin:<module>|<command>" at its first "|"; nothing for the shell's bare keys
// ("retry_connect") and for a "plugin:" key without "|". The parts view `key`. Pure. Kept
// in the header: the access authority, which links nothing of the shell, reads keys too.
constexpr std::optional<PluginCommandKey> parse_plugin_command_key(std::string_view key) {
  if (!key.starts_with(PLUGIN_COMMAND_PREFIX)) return std::nullopt;
  key.remove_prefix(PLUGIN_COMMAND_PREFIX.size());
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return PluginCommandKey{key.substr(0, bar), key.substr(bar + 1)};
}

struct CommandCall {
  // The command's name: a bare name ("retry_connect") or "plugin:<plug-in>|<command>".
  std::string name;
  // The calling window and web view (a window's web view carries the window's label).
  std::string window_label;
  std::string webview_label;
  AppHandle app;
  // The page's arguments (an object, or null when none were given).
  nlohmann::json args;
  // The access-table entries that admitted the call, as the access authority reports them.
  nlohmann::json admitted;
  Answer answer;
};

// The application's command dispatcher: runs on the UI thread for every admitted call of
// a command that belongs to no plug-in. Returns true when it took the call (and answers
// it, now or later); false gives the call back, and the shell rejects it as a command that
// was not found.
using CommandDispatcher = std::function<bool(CommandCall call)>;

}  // namespace kelvorin::shell
