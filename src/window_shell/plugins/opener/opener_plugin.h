#pragma once

// The system opener: opens URLs with the user's default handler. Pages reach it through
// "plugin:opener|open_url", limited to the opener's URL scope; the program calls open_url
// directly for the links it refuses to show. With its link-click script on, a click on a
// link that would open a new window goes to the default handler instead.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "window_shell/app_handle.h"
#include "window_shell/error.h"
#include "window_shell/plugin.h"

namespace kelvorin::shell {

class OpenerPlugin final : public Plugin {
 public:
  static constexpr std::string_view NAME = "opener";

  // Hands a URL to the desktop's default handler for its scheme. Any thread.
  using Launcher = std::function<std::expected<void, Error>(const std::string& url)>;

  // `link_click_script`: put the link-click script into every page. `launcher`: how URLs
  // are opened; empty uses the runtime's default handler.
  explicit OpenerPlugin(bool link_click_script, Launcher launcher = {});

  std::string_view name() const override { return NAME; }
  std::expected<void, Error> start(const AppHandle& app) override;
  std::optional<std::string> page_script() const override;
  bool on_command(std::string_view command, CommandCall& call) override;

  // Opens `url` with the default handler; naming an application `app` is not offered on
  // this platform and answers an error. For the program's own use: no scope applies. Any
  // thread, after the plug-in has started.
  std::expected<void, Error> open_url(std::string_view url,
                                      std::optional<std::string_view> app = std::nullopt) const;

 private:
  void open_for_page(CommandCall& call) const;

  bool m_link_click_script;
  Launcher m_launcher;
  std::optional<AppHandle> m_app;
};

}  // namespace kelvorin::shell
