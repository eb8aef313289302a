#include "window_shell/gtk/page_replacement.h"

#include <string>
#include <string_view>

namespace kelvorin::shell::gtk {

bool shows_page(WebKitWebView* view, const url::Url& page) {
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  if (current == nullptr) return false;
  const char* uri = webkit_back_forward_list_item_get_uri(current);
  return uri != nullptr && page.href() == uri;
}

namespace {

// `text` as a JavaScript string literal: printable ASCII as it is, but for the quote and
// the backslash; every other byte as \xHH. A parsed URL is ASCII, so nothing is lost.
std::string script_string(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string literal = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\'' && c != '\\') {
      literal += c;
    } else {
      literal += "\\x";
      literal += HEX[byte >> 4];
      literal += HEX[byte & 0xf];
    }
  }
  literal += "'";
  return literal;
}

}  // namespace

void replace_current_page(WebKitWebView* view, const url::Url& url) {
  // The script ends by throwing, after the replacement has been scheduled: the engine then
  // answers with an error rather than a value, even when no one reads the answer, and
  // turning a value into this process's form would start a JavaScript engine here, which
  // left 5.5 MiB more of it resident.
  const std::string script = "location.replace(" + script_string(url.href()) + "); throw 0;";
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kelvorin::shell::gtk
