#include "window_shell/gtk/page_replacement.h"

#include <string>

#include "window_shell/script_literal.h"

namespace kelvorin::shell::gtk {

bool shows_page(WebKitWebView* view, const url::Url& page) {
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  if (current == nullptr) return false;
  const char* uri = webkit_back_forward_list_item_get_uri(current);
  return uri != nullptr && page.href() == uri;
}

void replace_current_page(WebKitWebView* view, const url::Url& url) {
  // The script ends by throwing, after the replacement has been scheduled: the engine then
  // answers with an error rather than a value, even when no one reads the answer, and
  // turning a value into this process's form would start a JavaScript engine here, which
  // left 5.5 MiB more of it resident.
  std::string script = "location.replace('";
  append_to_script_literal(script, url.href());
  script += "'); throw 0;";
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kelvorin::shell::gtk
