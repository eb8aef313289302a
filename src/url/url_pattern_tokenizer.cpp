/*
 * Splits a pattern string into the standard's tokens and decodes UTF-8 itself, so each token
 * starts on a code point. run reads one code point at m_index and either emits a one-code-point
 * token or hands ":" and "(" to tokenize_name and tokenize_regexp, which read ahead with the same
 * cursor. An error stops a strict run, while a lenient run records it as an InvalidChar token and
 * goes on. Token values view the input, and an End token at the input's length always closes the
 * list.
 */
#include "url/url_pattern_tokenizer.h"

#include <unicode/uchar.h>

#include <string>

namespace kelvorin::url::pattern_detail {

// index must lie inside input. A malformed sequence decodes as U+FFFD with length 1, so the caller
// moves on by one byte. Example: E0 80 80 decodes to 0, below the three-byte minimum of 0x800, so
// it is refused as overlong. Leads C0 and C1, surrogates and values above 0x10FFFF are refused
// too.
DecodedCodePoint decode_code_point(std::string_view input, std::size_t index) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  const unsigned char lead = byte(index);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    return {U'\uFFFD', 1};
  }
  if (index + length > input.size()) {
    return {U'\uFFFD', 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(index + i) & 0xC0) != 0x80) {
      return {U'\uFFFD', 1};
    }
    code_point = (code_point << 6) | (byte(index + i) & 0x3F);
  }
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return {U'\uFFFD', 1};
  }
  return {code_point, length};
}

// "$" and "_" are allowed anywhere, ASCII letters first and digits after them. Beyond ASCII, the
// first code point needs ICU's ID_Start and later ones need ID_Continue, ZWNJ or ZWJ.
bool is_valid_name_code_point(char32_t code_point, bool first) {
  if (code_point == U'$' || code_point == U'_') {
    return true;
  }
  if (code_point < 0x80) {
    const bool letter =
        (code_point >= U'a' && code_point <= U'z') || (code_point >= U'A' && code_point <= U'Z');
    const bool digit = code_point >= U'0' && code_point <= U'9';
    return first ? letter : letter || digit;
  }
  if (first) {
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ID_START);
  }
  return code_point == 0x200C || code_point == 0x200D ||
         u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ID_CONTINUE);
}

namespace {

// The tokenizer's state as the standard names it: `m_index` is where the next token starts,
// `m_next_index` is just past the code point last read.
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : m_input(input), m_policy(policy) {}

  std::expected<std::vector<Token>, PatternError> run();

 private:
  void seek_and_get_next_code_point(std::size_t index) {
    m_next_index = index;
    get_next_code_point();
  }
  void get_next_code_point() {
    const DecodedCodePoint decoded = decode_code_point(m_input, m_next_index);
    m_code_point = decoded.code_point;
    m_next_index += decoded.length;
  }
  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    // A token's index is where the whole token starts, at ":", "(" or "\", while its value may
    // begin later and leave those marks out.
    m_tokens.push_back({type, m_index, m_input.substr(value_position, value_length)});
    m_index = next_position;
  }
  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }
  // Returns false when the policy is strict; the caller then stops with `m_error`.
  bool tokenizing_error(std::size_t next_position, std::size_t value_position, const char* what) {
    if (m_policy == TokenizePolicy::Strict) {
      m_error = PatternError{PatternError::Kind::Invalid,
                             std::string(what) + " at byte " + std::to_string(value_position)};
      return false;
    }
    // In lenient mode the InvalidChar spans value_position to next_position, and tokenizing
    // resumes at next_position.
    add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
    return true;
  }
  bool tokenize_name();
  bool tokenize_regexp();

  std::string_view m_input;
  TokenizePolicy m_policy;
  std::vector<Token> m_tokens;
  std::size_t m_index = 0;
  std::size_t m_next_index = 0;
  char32_t m_code_point = 0;
  PatternError m_error;
};

std::expected<std::vector<Token>, PatternError> Tokenizer::run() {
  while (m_index < m_input.size()) {
    seek_and_get_next_code_point(m_index);
    bool ok = true;
    switch (m_code_point) {
      case U'*':
        add_token_with_default_length(TokenType::Asterisk, m_next_index, m_index);
        break;
      case U'+':
      case U'?':
        add_token_with_default_length(TokenType::OtherModifier, m_next_index, m_index);
        break;
      case U'\\': {
        // Compares bytes: a backslash on the last byte has nothing to escape.
        if (m_index == m_input.size() - 1) {
          ok = tokenizing_error(m_next_index, m_index, "a pattern ends in a lone backslash");
          break;
        }
        const std::size_t escaped_index = m_next_index;
        get_next_code_point();
        // The value is only the escaped code point, which may be several bytes, without the
        // backslash.
        add_token(TokenType::EscapedChar, m_next_index, escaped_index,
                  m_next_index - escaped_index);
        break;
      }
      case U'{':
        add_token_with_default_length(TokenType::Open, m_next_index, m_index);
        break;
      case U'}':
        add_token_with_default_length(TokenType::Close, m_next_index, m_index);
        break;
      case U':':
        ok = tokenize_name();
        break;
      case U'(':
        ok = tokenize_regexp();
        break;
      default:
        add_token_with_default_length(TokenType::Char, m_next_index, m_index);
        break;
    }
    if (!ok) {
      return std::unexpected(m_error);
    }
  }
  // Zero-length End at the input's length, so every token's end can be read from the index of the
  // token after it.
  add_token_with_default_length(TokenType::End, m_index, m_index);
  return std::move(m_tokens);
}

bool Tokenizer::tokenize_name() {
  // Example: ":id/" yields a Name "id" whose index is at ":", and tokenizing resumes at "/".
  std::size_t name_position = m_next_index;
  const std::size_t name_start = name_position;
  while (name_position < m_input.size()) {
    seek_and_get_next_code_point(name_position);
    if (!is_valid_name_code_point(m_code_point, name_position == name_start)) {
      break;
    }
    name_position = m_next_index;
  }
  // A ":" followed by no valid first code point, as in "https:/", is an error; leniently, the
  // InvalidChar covers only the ":".
  if (name_position <= name_start) {
    return tokenizing_error(name_start, m_index, "a \":\" starts no valid name");
  }
  add_token(TokenType::Name, name_position, name_start, name_position - name_start);
  return true;
}

bool Tokenizer::tokenize_regexp() {
  // depth counts the opening "(" already read.
  std::size_t depth = 1;
  std::size_t regexp_position = m_next_index;
  const std::size_t regexp_start = regexp_position;
  const char* error = nullptr;
  while (regexp_position < m_input.size()) {
    seek_and_get_next_code_point(regexp_position);
    if (m_code_point >= 0x80) {
      error = "a regular expression holds a non-ASCII code point";
      break;
    }
    if (regexp_position == regexp_start && m_code_point == U'?') {
      error = "a regular expression starts with \"?\"";
      break;
    }
    // An escape consumes the next code point, which must be ASCII, so an escaped ")" does not
    // close the expression.
    if (m_code_point == U'\\') {
      if (regexp_position == m_input.size() - 1) {
        error = "a regular expression ends in a lone backslash";
        break;
      }
      get_next_code_point();
      if (m_code_point >= 0x80) {
        error = "a regular expression holds a non-ASCII code point";
        break;
      }
      regexp_position = m_next_index;
      continue;
    }
    if (m_code_point == U')') {
      --depth;
      if (depth == 0) {
        regexp_position = m_next_index;
        break;
      }
    } else if (m_code_point == U'(') {
      ++depth;
      if (regexp_position == m_input.size() - 1) {
        error = "a regular expression ends in \"(\"";
        break;
      }
      // A nested "(" must open a non-capturing group "(?"; the cursor is put back so that the "?"
      // is read again as an ordinary character.
      const std::size_t temporary_position = m_next_index;
      get_next_code_point();
      if (m_code_point != U'?') {
        error = "a regular expression holds a capturing group";
        break;
      }
      m_next_index = temporary_position;
    }
    regexp_position = m_next_index;
  }
  if (error == nullptr && depth != 0) {
    error = "a regular expression is not closed";
  }
  // regexp_position is past the closing ")", so subtracting one leaves it out; "()" gives zero and
  // is refused.
  if (error == nullptr && regexp_position - regexp_start - 1 == 0) {
    error = "a regular expression is empty";
  }
  if (error != nullptr) {
    // Leniently, the InvalidChar covers just the "(", and tokenizing resumes inside the
    // expression.
    return tokenizing_error(regexp_start, m_index, error);
  }
  add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_position - regexp_start - 1);
  return true;
}

}  // namespace

std::expected<std::vector<Token>, PatternError> tokenize(std::string_view input,
                                                         TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace kelvorin::url::pattern_detail
