#pragma once

// Small Unicode helpers over UTF-8 text, shared by the base URL, the link candidates and
// the second-launch log line. Pure and safe on any thread.

#include <string>
#include <string_view>

namespace kelvorin {

// Whether `text` is well-formed UTF-8 (no overlongs, surrogates or code points past
// U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, the way the URL Standard and
// the second-launch receiver read bytes that are not UTF-8.
std::string to_valid_utf8(std::string_view text);

// `text` without the characters of the Unicode White_Space property at either end.
// Ill-formed bytes are never white space, so they stop the trimming.
std::string_view trim_white_space(std::string_view text);

}  // namespace kelvorin
