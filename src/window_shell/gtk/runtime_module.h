#pragma once

// The one entry point of the GTK runtime's loadable module, and the only symbol it exports.
// The program loads the module only once it knows that it becomes the running instance, so
// that a later launch, handed over before that, never maps GTK or WebKit. Free of toolkit
// headers on purpose.

#include "window_shell/detail/runtime.h"

extern "C" {

// A new GTK runtime for `definition`, not yet connected to its platform (see
// Runtime::open_platform); the caller owns it. It reaches the program through `host` alone,
// which outlives it. Main thread. Never null.
__attribute__((visibility("default"))) kelvorin::shell::detail::Runtime*
kelvorin_gtk_runtime_new(const kelvorin::shell::AppDefinition& definition,
                         kelvorin::shell::detail::RuntimeHost& host);
}

namespace kelvorin::shell::gtk {

// The name under which the module exports kelvorin_gtk_runtime_new.
inline constexpr char RUNTIME_FACTORY_SYMBOL[] = "kelvorin_gtk_runtime_new";

}  // namespace kelvorin::shell::gtk
