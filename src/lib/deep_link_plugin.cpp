#include "lib/deep_link_plugin.h"

#include "lib/deep_link_payload.h"

namespace kelvorin {

// SEAM(deep-link): to be answered by the deep-link plug-in once its header exists.
std::optional<std::vector<url::Url>> current_deep_links(const shell::AppHandle& /*app*/) {
  return std::nullopt;
}

// SEAM(deep-link): the plug-in's open-URL hook reads the payload exactly so; this listener
// stands in for it until the plug-in's header exists.
void on_open_url(const shell::AppHandle& app,
                 std::function<void(const std::vector<url::Url>& urls)> handler) {
  (void)app.listen(std::string(NEW_URL_EVENT),
                   [handler = std::move(handler)](const std::string& payload) {
                     if (const auto urls = read_absolute_urls(payload)) handler(*urls);
                   });
}

}  // namespace kelvorin
