#pragma once

// The URL Pattern standard's tokenizer: https://urlpattern.spec.whatwg.org/#tokenizing
//
// Works on UTF-8; positions are byte offsets into the input. A byte sequence that is not
// UTF-8 reads as one U+FFFD per bad byte, which only matters for the name rule below.

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "url/url_pattern_error.h"

namespace kelvorin::url::pattern_detail {

enum class TokenType {
  Open,           // "{"
  Close,          // "}"
  Regexp,         // "(...)"; the value is the text between the parentheses
  Name,           // ":name"; the value is the name
  Char,           // any other code point
  EscapedChar,    // "\x"; the value is x
  OtherModifier,  // "?" or "+"
  Asterisk,       // "*"
  End,            // after the last code point
  InvalidChar,    // what the lenient policy keeps of a tokenizing error
};

struct Token {
  TokenType type = TokenType::End;
  std::size_t index = 0;   // where the token starts in the input
  std::string_view value;  // a view into the input
};

enum class TokenizePolicy { Strict, Lenient };

// The token list, always ending with one End token. Under the strict policy a tokenizing
// error is an Invalid error; under the lenient policy it becomes an InvalidChar token.
std::expected<std::vector<Token>, PatternError> tokenize(std::string_view input,
                                                         TokenizePolicy policy);

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
bool is_valid_name_code_point(char32_t code_point, bool first);

// The code point at `index` and its length in bytes; U+FFFD and 1 for a bad byte.
struct DecodedCodePoint {
  char32_t code_point;
  std::size_t length;
};
DecodedCodePoint decode_code_point(std::string_view input, std::size_t index);

}  // namespace kelvorin::url::pattern_detail
