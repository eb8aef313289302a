#include "window_shell/window_settings.h"

namespace kelvorin::shell {

NewWindowAnswer NewWindowAnswer::create(WindowSettings settings) {
  return {Kind::Create, std::make_shared<const WindowSettings>(std::move(settings))};
}

}  // namespace kelvorin::shell
