#pragma once

// Builds the one value from which the window shell builds the application.

#include "definition/page_table.h"
#include "window_shell/app_definition.h"

namespace kelvorin::definition {

// Constructs, in order: the configuration (plug-in settings built inside out), the boxed
// page table, the package information (its version parsed), the permission catalogue, the
// access table (every pattern parsed as its entry is made), the rest of the access record,
// the access authority, and the definition that carries them.
//
// Called once per process, on the definition thread. Throws DefinitionFailure when the
// version or a pattern does not parse; the inputs are fixed when the program is built, so
// a correctly built program never does.
shell::AppDefinition build_app_definition(PageTable pages);

}  // namespace kelvorin::definition
