/*
 * Two listeners carry links that the desktop opens while the shell runs into handle_incoming_urls.
 * The hook forwards parsed URLs, and the event-bus listener forwards the texts that
 * read_link_texts gets from the payload.
 */
#include "lib/sign_in/deep_link_listeners.h"

#include "lib/sign_in/deep_link_payload.h"
#include "lib/sign_in/incoming_links.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"

namespace kelvorin {

// The first lambda copies `base` before the second lambda moves it. Reversing the registrations
// would leave the first listener with a moved-from string.
void install_deep_link_listeners(const shell::AppHandle& app, std::string base) {
  (void)shell::on_open_url(
      app, [app, base](std::vector<url::Url> urls) { open_url_listener(app, base, urls); });
  (void)app.listen(std::string(shell::NEW_URL_EVENT),
                   [app, base = std::move(base)](const std::string& payload) {
                     new_url_event_listener(app, base, payload);
                   });
}

void open_url_listener(const shell::AppHandle& app, std::string_view base,
                       const std::vector<url::Url>& urls) {
  handle_incoming_urls(app, base, urls);
}

void new_url_event_listener(const shell::AppHandle& app, std::string_view base,
                            const std::string& payload) {
  if (const auto texts = read_link_texts(payload)) handle_incoming_urls(app, base, *texts);
}

}  // namespace kelvorin
