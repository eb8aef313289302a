/*
 * Resolves the web view's window through the application, by label.
 */
#include "window_shell/web_view.h"

#include "window_shell/window.h"

namespace kelvorin::shell {

std::optional<Window> WebView::window() const { return m_app.get_window(m_label); }

}  // namespace kelvorin::shell
