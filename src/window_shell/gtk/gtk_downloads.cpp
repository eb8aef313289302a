#include "window_shell/gtk/gtk_downloads.h"

#include <string>
#include <string_view>

#include "window_shell/gtk/ui_guard.h"

namespace kelvorin::shell::gtk {

namespace {

constexpr const char* HANDLER_KEY = "kelvorin-refused-download-handler";

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

void tell_window(WebKitWebView* view, RefusedDownload download) {
  if (view == nullptr) return;  // a download of no web view has no window to tell
  const auto* handler =
      static_cast<const RefusedDownloadHandler*>(g_object_get_data(G_OBJECT(view), HANDLER_KEY));
  if (handler != nullptr && *handler) (*handler)(download);
}

// Whether the response's Content-Disposition makes it an attachment, read as the engine
// reads it: the type before any parameter, without the white space around it, in any case.
bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* value =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (value == nullptr) return false;
  std::string_view type(value);
  type = type.substr(0, type.find(';'));
  const auto first = type.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const std::string trimmed(type.substr(first, type.find_last_not_of(" \t") + 1 - first));
  return g_ascii_strcasecmp(trimmed.c_str(), "attachment") == 0;
}

// The engine asks where to save the download: nowhere. Returning TRUE without a
// destination keeps its own choice (and the removal of a file of that name) from running;
// the cancel ends the download before it writes anything.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
  guard_ui([&] {
    const std::string url =
        text_or_empty(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    webkit_download_cancel(download);
    tell_window(webkit_download_get_web_view(download),
                RefusedDownload{url, text_or_empty(suggested_name)});
  });
  return TRUE;
}

// Not cancelled here: only the engine's question for a destination carries the name that
// the page or the server suggested, and nothing is written before it has an answer.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  return guard_ui<gboolean>(FALSE, [&]() -> gboolean {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response_decision) &&
        !is_attachment(response)) {
      return FALSE;  // the engine shows it
    }
    RefusedDownload download{text_or_empty(webkit_uri_response_get_uri(response)),
                             text_or_empty(webkit_uri_response_get_suggested_filename(response))};
    webkit_policy_decision_ignore(decision);
    tell_window(view, std::move(download));
    return TRUE;
  });
}

}  // namespace

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void watch_downloads(WebKitWebView* view, RefusedDownloadHandler handler) {
  g_object_set_data_full(G_OBJECT(view), HANDLER_KEY,
                         new RefusedDownloadHandler(std::move(handler)),
                         [](gpointer data) { delete static_cast<RefusedDownloadHandler*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace kelvorin::shell::gtk
