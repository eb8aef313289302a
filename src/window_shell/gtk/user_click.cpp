/*
 * Reads the engine's navigation action to tell a user's click from other navigations: a page
 * navigation needs a gesture, no redirect, and a link-click or form-submit type, while a new
 * window needs only the gesture.
 */
#include "window_shell/gtk/user_click.h"

namespace kelvorin::shell::gtk {

bool is_clicked_navigation(WebKitNavigationAction* action) {
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  return webkit_navigation_action_is_user_gesture(action) &&
         !webkit_navigation_action_is_redirect(action) &&
         (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
          type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED);
}

bool is_clicked_new_window(WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) != 0;
}

}  // namespace kelvorin::shell::gtk
