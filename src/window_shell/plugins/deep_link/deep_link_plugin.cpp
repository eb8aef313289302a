/*
 * Keeps the deep links of this launch and those that later Opened events bring, behind a mutex so
 * any thread can read them. start picks the launch links from the process arguments, using the
 * configured schemes. on_event publishes each Opened batch on the event bus and then makes it
 * current. The get_current command and current_deep_links read the current list, and on_open_url
 * subscribes a handler to the published payloads.
 */
#include "window_shell/plugins/deep_link/deep_link_plugin.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "window_shell/fatal_error.h"
#include "window_shell/plugins/deep_link/deep_link_settings.h"
#include "window_shell/plugins/deep_link/url_list.h"

namespace kelvorin::shell {
namespace {

// This is the JSON form shared by the event payload and the command answer: an array of each URL's
// text, which is empty when there are no URLs.
nlohmann::json serialised(const std::vector<url::Url>& urls) {
  nlohmann::json texts = nlohmann::json::array();
  for (const auto& url : urls) texts.push_back(url.to_string());
  return texts;
}

}  // namespace

DeepLinkPlugin::DeepLinkPlugin(std::vector<std::string> launch_args)
    : m_launch_args(std::move(launch_args)) {}

std::expected<void, Error> DeepLinkPlugin::start(const AppHandle& app) {
  auto schemes = deep_link_schemes(app.config());
  if (!schemes) return std::unexpected(schemes.error());
  std::vector<url::Url> links;
  // The first argument is the path the program was started by, never a link.
  for (std::size_t i = 1; i < m_launch_args.size(); ++i) {
    auto url = url::Url::parse(m_launch_args[i]);
    // An argument that does not parse, or whose scheme is not among the configured ones, is
    // skipped without an error.
    if (url && std::ranges::find(*schemes, url->scheme()) != schemes->end()) {
      links.push_back(std::move(*url));
    }
  }
  std::lock_guard lock(m_mutex);
  // When no links are found the value stays empty, so current_links reports nothing rather than an
  // empty list.
  if (!links.empty()) m_current = std::move(links);
  return {};
}

void DeepLinkPlugin::on_event(const AppHandle& app, const RunEvent& event) {
  const auto* opened = std::get_if<run_event::Opened>(&event);
  if (opened == nullptr) return;
  // Listeners that ask for the current links while they handle the event still get the
  // previous ones: the new links become current once everyone has heard of them.
  app.emit(NEW_URL_EVENT, serialised(opened->urls).dump());
  std::lock_guard lock(m_mutex);
  m_current = opened->urls;
}

bool DeepLinkPlugin::on_command(std::string_view command, CommandCall& call) {
  if (command != "get_current") return false;
  const auto links = current_links();
  // With no current links the answer is JSON null; an Opened event that carried no URLs makes an
  // empty array current instead.
  call.answer.resolve(links ? serialised(*links) : nlohmann::json(nullptr));
  return true;
}

std::optional<std::vector<url::Url>> DeepLinkPlugin::current_links() const {
  std::lock_guard lock(m_mutex);
  return m_current;
}

std::optional<std::vector<url::Url>> current_deep_links(const AppHandle& app) {
  const auto* plugin = app.plugin<DeepLinkPlugin>();
  if (plugin == nullptr) return std::nullopt;
  return plugin->current_links();
}

ListenerId on_open_url(const AppHandle& app, OpenUrlHandler handler) {
  if (app.plugin<DeepLinkPlugin>() == nullptr) {
    throw FatalError("the deep-link plug-in is not registered");
  }
  return app.listen(std::string(NEW_URL_EVENT),
                    [handler = std::move(handler)](const std::string& payload) {
                      // A payload that does not read whole as a URL list is dropped, and the
                      // handler is not called.
                      auto urls = read_url_list(payload);
                      if (urls) handler(std::move(*urls));
                    });
}

}  // namespace kelvorin::shell
