#pragma once

// Why a URL pattern or a label pattern was refused.

#include <string>

namespace kelvorin::url {

struct PatternError {
  enum class Kind {
    // The text is not a pattern: the URL Pattern standard would throw a TypeError.
    Invalid,
    // The text is a pattern, but it uses syntax this layer does not compile (named groups,
    // regular expressions, groups in braces, modifiers). Refused rather than matched wrongly.
    Unsupported,
  };

  Kind kind = Kind::Invalid;
  // One line in English naming the component and the byte offset where that is known.
  std::string message;
};

}  // namespace kelvorin::url
