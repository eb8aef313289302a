// make_runtime for programs and tests that link the GTK runtime in, not as a module.

#include <memory>

#include "window_shell/gtk/runtime_module.h"

namespace kelvorin::shell::detail {

std::expected<std::unique_ptr<Runtime>, Error> make_runtime(const AppDefinition& definition,
                                                            RuntimeHost& host) {
  return std::unique_ptr<Runtime>(kelvorin_gtk_runtime_new(definition, host));
}

}  // namespace kelvorin::shell::detail
