#pragma once

namespace kelvorin::shell::gtk {

// Registers the GTK types that the widget templates of every run name (the tooltip window's,
// built at the first pointer crossing). GTK looks a template's type up by name; one not
// registered yet it seeks as a symbol in the process's global scope, where the module's GTK
// is not (the program loads the module locally, which keeps the symbol lookups of every
// library loaded later short). Failing that, GTK registers every type it has, which kept
// some 700 KiB more of its code resident. UI thread, after GTK is initialised.
void register_template_types();

}  // namespace kelvorin::shell::gtk
