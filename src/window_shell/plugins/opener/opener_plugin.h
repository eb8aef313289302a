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

#include "url/url.h"
#include "window_shell/app_handle.h"
#include "window_shell/error.h"
#include "window_shell/plugin.h"

namespace kelvorin::shell {

class OpenerPlugin final : public Plugin {
 public:
  static constexpr std::string_view NAME = "opener";

  // Hands a URL to the desktop's default handler for its scheme. Any thread.
  using Launcher = std::function<std::expected<void, Error>(const std::string& url)>;
  // Asked on the UI thread before a page's call opens `url` (its scope allowed it): false
  // drops the link, and the call is rejected. What a page asks for this way is the page's
  // word only, so the program holds it to its own bounds.
  using PageGate = std::function<bool(const CommandCall& call, const url::Url& url)>;

  // `link_click_script`: put the link-click script into every page. `launcher`: how URLs
  // are opened; empty uses the runtime's default handler. `page_gate`: empty lets every
  // call that the scope allows open its URL.
  explicit OpenerPlugin(bool link_click_script, Launcher launcher = {}, PageGate page_gate = {});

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
  PageGate m_page_gate;
  std::optional<AppHandle> m_app;
};

}  // namespace kelvorin::shell
