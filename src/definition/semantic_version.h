#pragma once

// Reads a semantic version (https://semver.org/spec/v2.0.0.html): MAJOR.MINOR.PATCH with an
// optional "-" pre-release part and an optional "+" build-metadata part.

#include <expected>
#include <string>
#include <string_view>

#include "window_shell/app_definition.h"

namespace kelvorin::definition {

// The parsed version, or a description of the first fault ("leading zero in major").
// Numbers must fit 64 bits; identifiers are [0-9A-Za-z-]+, numeric pre-release
// identifiers without leading zeros.
std::expected<shell::SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace kelvorin::definition
