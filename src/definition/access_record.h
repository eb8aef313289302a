#pragma once

// Turns the generated catalogue and access data into the access authority's own types,
// compiling every window, web-view and origin pattern as its entry is made.

#include <span>

#include "definition/definition_data.h"
#include "window_shell/access/permission_catalogue.h"
#include "window_shell/access/resolved_access.h"

namespace kelvorin::definition {

// The manifests in the order given (the generator gives them in name order), each with its
// default set first, then its permissions in identifier order.
shell::PermissionCatalogue build_permission_catalogue(std::span<const data::Manifest> manifests);

// The allowed table key by key, each key's list made at its final length; then the denied
// table, the command scopes, the global scopes and the own-manifest mark.
// Throws DefinitionFailure when a pattern text does not parse.
shell::ResolvedAccess build_resolved_access(bool has_app_manifest,
                                            std::span<const data::AccessKey> allowed,
                                            std::span<const data::AccessKey> denied,
                                            std::span<const data::CommandScope> command_scopes,
                                            std::span<const data::GlobalScope> global_scopes);

}  // namespace kelvorin::definition
