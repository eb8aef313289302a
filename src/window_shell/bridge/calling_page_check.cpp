/*
 * Decides which page a bridge call comes from. calling_page_of refuses a call when the web view's
 * shown URL and the document's own URL differ beyond the fragment, or when the reported origin is
 * opaque or differs from the one document_origin_of derives from the shown URL. Otherwise it
 * yields a built-in or remote CallingPage.
 */
#include "window_shell/bridge/calling_page_check.h"

#include "url/url.h"
#include "window_shell/builtin_pages/builtin_origin.h"

namespace kelvorin::shell::bridge {
namespace {

// A change of fragment keeps the document, and the web view may report it a moment
// before or after the document does.
std::string_view without_fragment(const url::Url& url) {
  std::string_view href = url.href();
  // Dropping the fragment's length plus one also removes the '#': for "…/a#top" the fragment "top"
  // cuts four characters, leaving "…/a".
  if (url.fragment()) href.remove_suffix(url.fragment()->size() + 1);
  return href;
}

constexpr std::string_view OPAQUE_ORIGIN = "null";

}  // namespace

std::string document_origin_of(const url::Url& url) {
  if (!is_builtin_url(url)) return url.origin();
  const auto host = url.host();
  // A built-in URL with no host gets no tuple origin, so its derived origin is opaque.
  if (!host || host->empty()) return std::string(OPAQUE_ORIGIN);
  std::string origin = std::string(BUILTIN_SCHEME) + "://" + std::string(*host);
  if (const auto port = url.port()) origin += ":" + std::to_string(*port);
  return origin;
}

std::expected<CallingPage, std::string> calling_page_of(std::string_view shown_url,
                                                        std::string_view document_url,
                                                        std::string_view document_origin) {
  auto shown = url::Url::parse(shown_url);
  auto document = url::Url::parse(document_url);
  if (!shown || !document) return std::unexpected("the calling page has no valid URL");
  if (without_fragment(*shown) != without_fragment(*document)) {
    return std::unexpected("the calling page is being replaced");
  }
  // Checked on its own, because a hostless built-in URL also derives "null", and a sandboxed
  // document reporting "null" would otherwise pass the comparison below.
  if (document_origin == OPAQUE_ORIGIN) {
    return std::unexpected("the calling page has an opaque origin");
  }
  if (document_origin != document_origin_of(*shown)) {
    return std::unexpected("the calling page's origin is not the origin of its URL");
  }
  // Only the built-in scheme with the built-in host is built-in; the same scheme with any other
  // host counts as remote.
  if (is_builtin_url(*shown) && shown->host() == BUILTIN_HOST) return CallingPage::builtin();
  return CallingPage::remote(std::move(*shown));
}

}  // namespace kelvorin::shell::bridge
