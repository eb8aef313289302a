/*
 * Turns a WebKit permission request into a PermissionRequest for the page's URL, lets
 * answer_permission decide, then allows or denies the request. A page whose URL does not parse is
 * denied without asking. A user-media request that is not for a display gets the UserMedia kind
 * with its audio and video flags; every other request keeps the kind it was built with.
 */
#include "window_shell/gtk/gtk_permissions.h"

namespace kelvorin::shell::gtk {

void answer_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               const PermissionHandler& handler) {
  const char* uri = webkit_web_view_get_uri(view);
  auto page_url = url::Url::parse(uri != nullptr ? uri : "");
  bool allowed = false;
  if (page_url) {
    PermissionRequest asked{*page_url};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      // Sharing the screen is not a camera: it stays an other kind.
      if (!webkit_user_media_permission_is_for_display_device(media)) {
        asked.kind = PermissionKind::UserMedia;
        asked.audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE;
        asked.video = webkit_user_media_permission_is_for_video_device(media) != FALSE;
      }
    }
    allowed = answer_permission(handler, asked);
  }
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

}  // namespace kelvorin::shell::gtk
