/*
 * Splits a constructor string into per-component pattern strings by running the standard's state
 * machine over lenient tokens. run walks the tokens, passes over those inside braces, and hands
 * the rest to step, which looks for the separator that ends the current state. change_state then
 * stores the raw text from m_component_start up to that separator and moves the start past it.
 * rewind goes back so that the same tokens are read again in a state learned later. The protocol
 * is compiled as soon as it ends, because a special scheme decides whether an authority follows
 * and what pathname a gap gets.
 */
#include "url/url_pattern_constructor.h"

#include <vector>

#include "url/url_pattern_tokenizer.h"

namespace kelvorin::url::pattern_detail {

// Each special scheme is tried against the compiled protocol, so a wildcard protocol such as "*"
// or "http*" counts as special.
bool matches_a_special_scheme(const CompiledComponent& protocol) {
  for (const std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.matches(scheme)) {
      return true;
    }
  }
  return false;
}

namespace {

enum class State {
  Init,
  Protocol,
  Authority,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash,
  Done,
};

// change_state calls this only for states that own a component, so the default stands for Hash
// alone.
UrlPatternComponent component_of(State state) {
  switch (state) {
    case State::Protocol:
      return UrlPatternComponent::Protocol;
    case State::Username:
      return UrlPatternComponent::Username;
    case State::Password:
      return UrlPatternComponent::Password;
    case State::Hostname:
      return UrlPatternComponent::Hostname;
    case State::Port:
      return UrlPatternComponent::Port;
    case State::Pathname:
      return UrlPatternComponent::Pathname;
    case State::Search:
      return UrlPatternComponent::Search;
    default:
      return UrlPatternComponent::Hash;
  }
}

// The parser's fields and helper algorithms carry the standard's names and order.
class ConstructorStringParser {
 public:
  // Token values view the text of input, so the input must outlive the parser.
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : m_input(input), m_tokens(std::move(tokens)) {}

  std::expected<ComponentStrings, PatternError> run();

 private:
  bool has(UrlPatternComponent component) const {
    return m_result[static_cast<std::size_t>(component)].has_value();
  }
  void set(UrlPatternComponent component, std::string value) {
    m_result[static_cast<std::size_t>(component)] = std::move(value);
  }

  // https://urlpattern.spec.whatwg.org/#change-state
  void change_state(State new_state, std::size_t skip) {
    // Init, Authority and Done own no text, so nothing is stored when leaving them.
    if (m_state != State::Init && m_state != State::Authority && m_state != State::Done) {
      set(component_of(m_state), make_component_string());
    }
    if (m_state != State::Init && new_state != State::Done) {
      const bool before_host = m_state == State::Protocol || m_state == State::Authority ||
                               m_state == State::Username || m_state == State::Password;
      const bool after_host = new_state == State::Port || new_state == State::Pathname ||
                              new_state == State::Search || new_state == State::Hash;
      if (before_host && after_host && !has(UrlPatternComponent::Hostname)) {
        set(UrlPatternComponent::Hostname, "");
      }
      const bool before_path = before_host || m_state == State::Hostname || m_state == State::Port;
      const bool after_path = new_state == State::Search || new_state == State::Hash;
      if (before_path && after_path && !has(UrlPatternComponent::Pathname)) {
        set(UrlPatternComponent::Pathname, m_protocol_matches_a_special_scheme ? "/" : "");
      }
      const bool before_search = before_path || m_state == State::Pathname;
      if (before_search && new_state == State::Hash && !has(UrlPatternComponent::Search)) {
        set(UrlPatternComponent::Search, "");
      }
    }
    // skip moves past the separator tokens, for example 3 for ":", "/" and "/". The zero increment
    // keeps run from advancing again, so the next pass reads the first token of the new component.
    m_state = new_state;
    m_token_index += skip;
    m_component_start = m_token_index;
    m_token_increment = 0;
  }

  // Used when a later token shows what the text since m_component_start was; the zero increment
  // makes run re-read that first token in the new state.
  void rewind() {
    m_token_index = m_component_start;
    m_token_increment = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    m_state = state;
  }

  const Token& get_safe_token(std::size_t index) const {
    // Past the end this returns the last token, which is always the End token that the tokenizer
    // appends.
    return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
  }

  // Escaped characters count too: "\:" is how a pattern writes a ":" that must not start
  // a named group, and it still separates components.
  bool is_non_special_pattern_char(std::size_t index, char value) const {
    const Token& token = get_safe_token(index);
    if (token.value.size() != 1 || token.value[0] != value) {
      return false;
    }
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }
  bool is_a_protocol_suffix() const { return is_non_special_pattern_char(m_token_index, ':'); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(m_token_index + 1, '/') &&
           is_non_special_pattern_char(m_token_index + 2, '/');
  }
  bool is_an_identity_terminator() const { return is_non_special_pattern_char(m_token_index, '@'); }
  bool is_a_password_prefix() const { return is_non_special_pattern_char(m_token_index, ':'); }
  bool is_a_port_prefix() const { return is_non_special_pattern_char(m_token_index, ':'); }
  bool is_a_pathname_start() const { return is_non_special_pattern_char(m_token_index, '/'); }
  bool is_a_search_prefix() const {
    if (is_non_special_pattern_char(m_token_index, '?')) {
      return true;
    }
    // The lenient tokenizer makes a plain "?" an OtherModifier, so its value is checked as well.
    if (m_tokens[m_token_index].value != "?") {
      return false;
    }
    // A "?" right after a name, a regular expression, a group or a wildcard is a modifier.
    if (m_token_index == 0) {
      return true;
    }
    const TokenType previous = get_safe_token(m_token_index - 1).type;
    return previous != TokenType::Name && previous != TokenType::Regexp &&
           previous != TokenType::Close && previous != TokenType::Asterisk;
  }
  bool is_a_hash_prefix() const { return is_non_special_pattern_char(m_token_index, '#'); }
  bool is_a_group_open() const { return m_tokens[m_token_index].type == TokenType::Open; }
  bool is_a_group_close() const { return m_tokens[m_token_index].type == TokenType::Close; }
  bool is_an_ipv6_open() const { return is_non_special_pattern_char(m_token_index, '['); }
  bool is_an_ipv6_close() const { return is_non_special_pattern_char(m_token_index, ']'); }

  std::string make_component_string() const {
    // Raw input between the two token offsets, so escapes such as "\:" stay in the string and the
    // separator token is left out.
    const std::size_t start = get_safe_token(m_component_start).index;
    const std::size_t end = m_tokens[m_token_index].index;
    return std::string(m_input.substr(start, end - start));
  }

  std::optional<PatternError> compute_protocol_matches_a_special_scheme() {
    // The canonicalizer ignores whole; any tokenize, compile or canonicalize error here ends the
    // whole parse.
    const auto protocol = CompiledComponent::compile(
        make_component_string(), UrlPatternComponent::Protocol,
        [](std::string_view text, bool) { return canonicalize_protocol(text); });
    if (!protocol) {
      return protocol.error();
    }
    m_protocol_matches_a_special_scheme = matches_a_special_scheme(*protocol);
    return std::nullopt;
  }

  // The hostname and the port end alike: at the path, the query or the fragment.
  void leave_the_authority() {
    // A "/" belongs to the path and is kept (skip 0); a "?" or "#" is dropped.
    if (is_a_pathname_start()) {
      change_state(State::Pathname, 0);
    } else if (is_a_search_prefix()) {
      change_state(State::Search, 1);
    } else if (is_a_hash_prefix()) {
      change_state(State::Hash, 1);
    }
  }

  std::optional<PatternError> step();

  std::string_view m_input;
  std::vector<Token> m_tokens;
  ComponentStrings m_result;
  std::size_t m_component_start = 0;
  std::size_t m_token_index = 0;
  std::size_t m_token_increment = 1;
  std::size_t m_group_depth = 0;
  std::size_t m_hostname_ipv6_bracket_depth = 0;
  bool m_protocol_matches_a_special_scheme = false;
  State m_state = State::Init;
};

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
std::expected<ComponentStrings, PatternError> ConstructorStringParser::run() {
  while (m_token_index < m_tokens.size()) {
    // Reset on each pass; change_state and rewind set it to zero when they have placed
    // m_token_index themselves.
    m_token_increment = 1;
    if (m_tokens[m_token_index].type == TokenType::End) {
      // Example: "/a?b" has no ":", so Init reaches End; the rewind returns to token 0, "/" picks
      // Pathname, and the loop reads the text again from there.
      if (m_state == State::Init) {
        // No scheme: the text is a relative pattern (path, query or fragment only).
        rewind();
        if (is_a_hash_prefix()) {
          change_state(State::Hash, 1);
        } else if (is_a_search_prefix()) {
          change_state(State::Search, 1);
        } else {
          change_state(State::Pathname, 0);
        }
        m_token_index += m_token_increment;
        continue;
      }
      // No "@", "/", "?" or "#" followed the "//", so all of that text is the hostname, read again
      // from its start.
      if (m_state == State::Authority) {
        rewind_and_set_state(State::Hostname);
        m_token_index += m_token_increment;
        continue;
      }
      change_state(State::Done, 0);
      break;
    }
    // Tokens inside braces are passed over and nested braces are counted, so a separator inside
    // "{...}" does not split components.
    if (is_a_group_open()) {
      ++m_group_depth;
      m_token_index += m_token_increment;
      continue;
    }
    if (m_group_depth > 0) {
      if (!is_a_group_close()) {
        m_token_index += m_token_increment;
        continue;
      }
      --m_group_depth;
    }
    if (auto error = step()) {
      return std::unexpected(*error);
    }
    m_token_index += m_token_increment;
  }
  // A pattern with a hostname gets an empty port rather than an absent one.
  if (has(UrlPatternComponent::Hostname) && !has(UrlPatternComponent::Port)) {
    set(UrlPatternComponent::Port, "");
  }
  return std::move(m_result);
}

std::optional<PatternError> ConstructorStringParser::step() {
  switch (m_state) {
    case State::Init:
      // The first ":" outside braces marks everything before it as the protocol; the rewind
      // re-reads that text from the start in the Protocol state.
      if (is_a_protocol_suffix()) {
        rewind_and_set_state(State::Protocol);
      }
      break;
    case State::Protocol:
      if (is_a_protocol_suffix()) {
        if (auto error = compute_protocol_matches_a_special_scheme()) {
          return error;
        }
        State next_state = State::Pathname;
        std::size_t skip = 1;
        if (next_is_authority_slashes()) {
          next_state = State::Authority;
          skip = 3;
        } else if (m_protocol_matches_a_special_scheme) {
          next_state = State::Authority;
        }
        change_state(next_state, skip);
      }
      break;
    case State::Authority:
      // An "@" before any path, query or fragment shows that userinfo is present, so the text is
      // read again from the start as the username.
      if (is_an_identity_terminator()) {
        rewind_and_set_state(State::Username);
      } else if (is_a_pathname_start() || is_a_search_prefix() || is_a_hash_prefix()) {
        rewind_and_set_state(State::Hostname);
      }
      break;
    case State::Username:
      if (is_a_password_prefix()) {
        change_state(State::Password, 1);
      } else if (is_an_identity_terminator()) {
        change_state(State::Hostname, 1);
      }
      break;
    case State::Password:
      if (is_an_identity_terminator()) {
        change_state(State::Hostname, 1);
      }
      break;
    case State::Hostname:
      // Brackets are counted so that the ":" inside "[::1]" does not start a port.
      if (is_an_ipv6_open()) {
        ++m_hostname_ipv6_bracket_depth;
      } else if (is_an_ipv6_close()) {
        --m_hostname_ipv6_bracket_depth;
      } else if (is_a_port_prefix() && m_hostname_ipv6_bracket_depth == 0) {
        change_state(State::Port, 1);
      } else {
        leave_the_authority();
      }
      break;
    case State::Port:
      leave_the_authority();
      break;
    case State::Pathname:
      if (is_a_search_prefix()) {
        change_state(State::Search, 1);
      } else if (is_a_hash_prefix()) {
        change_state(State::Hash, 1);
      }
      break;
    case State::Search:
      if (is_a_hash_prefix()) {
        change_state(State::Hash, 1);
      }
      break;
    case State::Hash:
    case State::Done:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::expected<ComponentStrings, PatternError> parse_constructor_string(std::string_view input) {
  // Lenient: malformed syntax becomes InvalidChar tokens instead of an error, so the separators
  // around it are still found.
  auto tokens = tokenize(input, TokenizePolicy::Lenient);
  if (!tokens) {
    return std::unexpected(tokens.error());
  }
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace kelvorin::url::pattern_detail
