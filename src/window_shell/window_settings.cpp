#include "window_shell/window_settings.h"

namespace kelvorin::shell {

NewWindowAnswer NewWindowAnswer::create(WindowSettings settings) {
  return {Kind::Create, std::make_shared<const WindowSettings>(std::move(settings))};
}

bool answer_permission(const PermissionHandler& handler, const PermissionRequest& request) {
  if (request.kind != PermissionKind::UserMedia || !(request.audio || request.video)) return false;
  return handler && handler(request);
}

}  // namespace kelvorin::shell
