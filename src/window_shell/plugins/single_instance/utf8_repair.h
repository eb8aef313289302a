#pragma once

// Turns bytes that should be UTF-8 into valid UTF-8.

#include <string>
#include <string_view>

namespace kelvorin::shell {

// Returns `bytes` with each maximal ill-formed subsequence replaced by U+FFFD, exactly as
// the UTF-8 decoder of the WHATWG Encoding Standard does
// (https://encoding.spec.whatwg.org/#utf-8-decoder): overlong forms, surrogates, code
// points past U+10FFFF, stray continuation bytes and a truncated sequence at the end
// each become replacement characters; valid input comes back unchanged.
std::string repair_utf8(std::string_view bytes);

}  // namespace kelvorin::shell
