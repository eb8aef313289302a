#pragma once

// UTF-8 repair: https://encoding.spec.whatwg.org/#utf-8-decode replaces each maximal invalid
// subsequence with U+FFFD. The parser needs well-formed input so that every percent-encoded
// byte sequence it writes is valid UTF-8 again; the rest of the program repairs and checks
// text with these same functions. ICU's header-only UTF-8 macros read the sequences, so the
// library that holds these links nothing.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvorin::url {

// The length of the valid prefix of `input`; input.size() when all of it is valid UTF-8.
std::size_t valid_utf8_prefix(std::string_view input);

// Appends `input` to `out` with every maximal invalid subsequence replaced by U+FFFD
// (EF BF BD), as the Encoding Standard's UTF-8 decoder does.
void append_utf8_repaired(std::string& out, std::string_view input);

// `input` repaired as append_utf8_repaired does.
std::string utf8_repaired(std::string_view input);

// True when every byte of `input` is below 0x80.
bool is_ascii(std::string_view input);

}  // namespace kelvorin::url
