/*
 * Compiles one component's pattern string, limited to literal text and full wildcards, into a
 * canonical pattern string and a WildcardText matcher, both built from one list of parts. compile
 * tokenizes strictly and refuses named groups, regular expressions, braces and modifiers. It
 * gathers each run of literal tokens into one part and passes every run and every wildcard prefix
 * through the caller's canonicalizer before building either output. Each error message starts with
 * the component's name from component_name.
 */
#include "url/url_pattern_component.h"

#include <array>
#include <optional>
#include <vector>

#include "url/url_pattern_tokenizer.h"

namespace kelvorin::url {

std::string_view component_name(UrlPatternComponent component) {
  // Indexed by the enum's value, so the order must follow the declaration order of
  // UrlPatternComponent.
  static constexpr std::array<std::string_view, URL_PATTERN_COMPONENT_COUNT> NAMES = {
      "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};
  return NAMES[static_cast<std::size_t>(component)];
}

namespace pattern_detail {

namespace {

// A part of the standard's part list, restricted to what is compiled here: fixed text,
// or a full wildcard with an optional prefix. Values are canonical already.
struct Part {
  bool wildcard = false;
  std::string value;   // fixed text
  std::string prefix;  // before a wildcard
};

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    // These are the characters the tokenizer reads as syntax, so each gets a backslash and reads
    // back as literal text.
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
}

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string, for fixed text and
// unnamed full wildcards without modifiers.
std::string generate_pattern_string(const std::vector<Part>& parts, char prefix_code_point) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (!part.wildcard) {
      append_escaped(out, part.value);
      continue;
    }
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    // A wildcard right after fixed text that ends in the prefix code point would read back
    // as that prefix, so it is put in braces.
    const bool needs_grouping = part.prefix.empty() && previous != nullptr && !previous->wildcard &&
                                prefix_code_point != '\0' &&
                                previous->value.ends_with(prefix_code_point);
    if (needs_grouping) {
      out += '{';
    }
    append_escaped(out, part.prefix);
    // A wildcard straight after another wildcard, with no prefix and no braces, is written as
    // "(.*)" so that the two do not run together as "**", which compile refuses as a modifier.
    if (previous == nullptr || !previous->wildcard || needs_grouping || !part.prefix.empty()) {
      out += '*';
    } else {
      out += "(.*)";
    }
    if (needs_grouping) {
      out += '}';
    }
  }
  return out;
}

PatternError component_error(PatternError::Kind kind, UrlPatternComponent component,
                             std::string_view what) {
  return PatternError{kind, std::string(component_name(component)) + ": " + std::string(what)};
}

}  // namespace

// m_matches_everything keeps its default of true, so matches() never runs this single-wildcard
// matcher.
CompiledComponent::CompiledComponent() : m_pattern_string("*") { m_matcher.append_wildcard(); }

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
std::expected<CompiledComponent, PatternError> CompiledComponent::compile(
    std::string_view pattern, UrlPatternComponent component, Canonicalizer canonicalize,
    char prefix_code_point) {
  // Strict, as the standard parses a component: a malformed name, a malformed regular expression
  // or a trailing backslash fails here.
  const auto tokens = tokenize(pattern, TokenizePolicy::Strict);
  if (!tokens) {
    return std::unexpected(component_error(tokens.error().kind, component, tokens.error().message));
  }
  const auto unsupported = [&](std::string_view what, const Token& token) {
    return std::unexpected(component_error(PatternError::Kind::Unsupported, component,
                                           std::string(what) + " at byte " +
                                               std::to_string(token.index) + " of \"" +
                                               std::string(pattern) + "\""));
  };
  // Decided over all tokens before parsing, so in a component with any wildcard every literal run
  // is canonicalized as a piece.
  bool whole = true;
  for (const Token& token : *tokens) {
    whole = whole && token.type != TokenType::Asterisk;
  }

  std::vector<Part> parts;
  std::string pending_fixed;
  std::optional<PatternError> encoding_error;
  // encode cannot return the error through the string, so it records the failure and returns an
  // empty string; the loop condition stops at the next pass.
  const auto encode = [&](std::string_view text) {
    auto encoded = canonicalize(text, whole);
    if (!encoded) {
      encoding_error = component_error(encoded.error().kind, component, encoded.error().message);
      return std::string();
    }
    return std::move(*encoded);
  };
  const auto flush_pending_fixed = [&] {
    if (!pending_fixed.empty()) {
      parts.push_back({false, encode(pending_fixed), {}});
      pending_fixed.clear();
    }
  };

  const std::vector<Token>& list = *tokens;
  std::size_t i = 0;
  // The list always ends in an End token, so the loop leaves by the break there or by a return,
  // and a token always follows a "*".
  while (!encoding_error) {
    const Token& token = list[i];
    const Token* next = i + 1 < list.size() ? &list[i + 1] : nullptr;
    if (token.type == TokenType::Name) {
      return unsupported("a named group", token);
    }
    if (token.type == TokenType::Regexp) {
      return unsupported("a regular expression", token);
    }
    if (token.type == TokenType::Open) {
      return unsupported("a group in braces", token);
    }
    const bool prefixed_wildcard =
        token.type == TokenType::Char && next != nullptr && next->type == TokenType::Asterisk;
    if (prefixed_wildcard || token.type == TokenType::Asterisk) {
      std::string prefix;
      if (prefixed_wildcard) {
        if (token.value.size() == 1 && token.value[0] == prefix_code_point) {
          prefix = token.value;
        } else {
          pending_fixed += token.value;
        }
        ++i;
      }
      flush_pending_fixed();
      ++i;
      // A "?", "+" or "*" right after the wildcard is a modifier.
      if (list[i].type == TokenType::OtherModifier || list[i].type == TokenType::Asterisk) {
        return unsupported("a modifier on a wildcard", list[i]);
      }
      parts.push_back({true, {}, encode(prefix)});
      continue;
    }
    // EscapedChar values hold the code point without its backslash, so "\*" adds a literal "*".
    if (token.type == TokenType::Char || token.type == TokenType::EscapedChar) {
      pending_fixed += token.value;
      ++i;
      continue;
    }
    // Flushing before the End check encodes trailing text; an error from it is returned after the
    // loop.
    flush_pending_fixed();
    if (token.type == TokenType::End) {
      break;
    }
    // A "?" or "+" after literal text, or a "}" without its "{": the standard requires the
    // end of the pattern here.
    return std::unexpected(component_error(
        PatternError::Kind::Invalid, component,
        "unexpected \"" + std::string(token.value) + "\" at byte " + std::to_string(token.index) +
            " of \"" + std::string(pattern) + "\" (escape it with a backslash)"));
  }
  if (encoding_error) {
    return std::unexpected(*encoding_error);
  }

  CompiledComponent compiled;
  compiled.m_pattern_string = generate_pattern_string(parts, prefix_code_point);
  compiled.m_matcher = WildcardText();
  for (const Part& part : parts) {
    if (part.wildcard) {
      compiled.m_matcher.append_literal(part.prefix);
      compiled.m_matcher.append_wildcard();
    } else {
      compiled.m_matcher.append_literal(part.value);
    }
  }
  // Cached so that matches() can skip the matcher when the matcher accepts every text.
  compiled.m_matches_everything = compiled.m_matcher.matches_everything();
  return compiled;
}

}  // namespace pattern_detail
}  // namespace kelvorin::url
