// make_runtime for programs and tests that link the GTK runtime in, not as a module.

#include <memory>

#include "window_shell/gtk/runtime_module.h"

namespace kelvorin::shell::detail {

std::expected<std::unique_ptr<Runtime>, Error> make_runtime(const AppDefinition& definition) {
  return std::unique_ptr<Runtime>(kelvorin_gtk_runtime_new(definition));
}

}  // namespace kelvorin::shell::detail
