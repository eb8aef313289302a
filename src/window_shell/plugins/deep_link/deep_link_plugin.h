#pragma once

// The deep-link plug-in: which links started this launch, and how links that the desktop
// opens later reach the program. An opened-URLs run event is published as the event
// "deep-link://new-url" (a JSON array of the URLs' serialisations) and then becomes the
// current links.
//
//   builder.plugin(std::make_unique<DeepLinkPlugin>(process_args));
//   ...
//   auto links = current_deep_links(app);         // launch links, or the last opened ones
//   on_open_url(app, [](std::vector<url::Url> urls) { ... });

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/app_handle.h"
#include "window_shell/plugin.h"

namespace kelvorin::shell {

inline constexpr std::string_view DEEP_LINK_PLUGIN_NAME = "deep-link";
inline constexpr std::string_view NEW_URL_EVENT = "deep-link://new-url";

class DeepLinkPlugin final : public Plugin {
 public:
  // `launch_args`: this process's arguments, program path first. Those after the path
  // that parse as URLs on the configured schemes are the launch's links.
  explicit DeepLinkPlugin(std::vector<std::string> launch_args);

  std::string_view name() const override { return DEEP_LINK_PLUGIN_NAME; }
  // Reads the schemes from the "deep-link" settings and picks the launch's links. Main
  // thread, while the application is built. Malformed settings fail the build.
  std::expected<void, Error> start(const AppHandle& app) override;
  // An Opened event: publishes "deep-link://new-url" (native listeners run before this
  // returns), then keeps the URLs as the current links. UI thread.
  void on_event(const AppHandle& app, const RunEvent& event) override;
  // "get_current": answers the current links as a JSON array of texts, or null when
  // there are none. UI thread.
  bool on_command(std::string_view command, CommandCall& call) override;

  // The launch's links until the first opened-URLs event, then the URLs of the last one;
  // nothing when the launch had none and no event came yet. Any thread.
  std::optional<std::vector<url::Url>> current_links() const;

 private:
  const std::vector<std::string> m_launch_args;
  mutable std::mutex m_mutex;
  std::optional<std::vector<url::Url>> m_current;  // guarded by m_mutex
};

using OpenUrlHandler = std::function<void(std::vector<url::Url> urls)>;

// The current links of the application's deep-link plug-in (see current_links); nothing
// when no such plug-in is registered. Any thread.
std::optional<std::vector<url::Url>> current_deep_links(const AppHandle& app);

// The open-URL hook: registers on `app`'s event bus a listener of "deep-link://new-url"
// that reads each payload with read_url_list and calls `handler` with the URLs, in
// payload order, only when the whole payload reads. Registering calls nothing. The
// handler runs on the emitting thread. A FatalError when `app` has no deep-link plug-in,
// which is a mistake in assembling the application. Any thread.
ListenerId on_open_url(const AppHandle& app, OpenUrlHandler handler);

}  // namespace kelvorin::shell
