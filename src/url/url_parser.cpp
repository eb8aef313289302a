// The basic URL parser: https://url.spec.whatwg.org/#concept-basic-url-parser
//
// The parser writes the URL's serialisation (https://url.spec.whatwg.org/#concept-url-serializer)
// while it reads: the states visit scheme, credentials, host, port, path, query and fragment
// in the order in which the serialiser writes them, so each component is appended to
// Url::m_href once and the path's list of segments is the text "/seg/seg" itself.
//
// Steps 1 to 3 of the algorithm (trim C0 controls and spaces, remove tabs and newlines) are
// clean_input's; steps 4 to 10 are UrlParser::run(), with each state's steps in step() or
// in the member that step() hands the state to. Comments number the steps of each state as
// the standard does, "Step 2.3" meaning sub-step 3 of step 2.
//
// NOTE: There is no state override; this parser serves Url::parse only, never a setter, so
//       the steps that apply only with a state override are left out without a word.
// NOTE: Validation errors are not reported; the steps that only report one are left out.
// NOTE: The standard keeps a URL record and serialises it at the end; this parser writes the
//       serialisation as it goes (below), so "set url's host" is "append the host here".
// NOTE: The state machine reads bytes of clean UTF-8. Every code point that the algorithm
//       compares with is ASCII, and every percent-encode set contains all non-ASCII code
//       points, so reading bytes gives the same result as reading code points.

#include <array>
#include <charconv>

#include "url/host_parser.h"
#include "url/input_cleanup.h"
#include "url/percent_encoding.h"
#include "url/plain_special_url.h"
#include "url/scheme.h"
#include "url/url.h"
#include "url/url_parser.h"

namespace kelvorin::url {
namespace {

// The standard's EOF code point.
constexpr int END = -1;

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Bytes at which the authority and host states stop collecting their buffer.
enum Delimiter : std::uint8_t {
  ENDS_AUTHORITY = 1 << 0,  // "/", "?", "#"
  BACKSLASH = 1 << 1,       // ends the authority of special URLs only
  AT_SIGN = 1 << 2,
  COLON = 1 << 3,
  BRACKET = 1 << 4,
};

constexpr std::array<std::uint8_t, 256> build_delimiters() {
  std::array<std::uint8_t, 256> table{};
  table['/'] = table['?'] = table['#'] = ENDS_AUTHORITY;
  table['\\'] = BACKSLASH;
  table['@'] = AT_SIGN;
  table[':'] = COLON;
  table['['] = table[']'] = BRACKET;
  return table;
}

constexpr std::array<std::uint8_t, 256> DELIMITERS = build_delimiters();

// Bytes at which the path state stops copying a segment as it is: the bytes of the path
// percent-encode set (which holds "?" and "#") and the slashes that may end the segment.
constexpr std::array<bool, 256> build_segment_stops() {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] =
        in_encode_set(static_cast<unsigned char>(b), EncodeSet::Path) || b == '/' || b == '\\';
  }
  return table;
}

constexpr std::array<bool, 256> SEGMENT_STOPS = build_segment_stops();

// Bytes at which a run of plain path segments ends: those the path state escapes (among
// them "?" and "#"), "\\", and "." and "%", with which every dot segment starts. "/" is not
// one: the run goes on over segment ends.
constexpr std::array<bool, 256> build_plain_path_stops() {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = in_encode_set(static_cast<unsigned char>(b), EncodeSet::Path) || b == '\\' ||
               b == '.' || b == '%';
  }
  return table;
}

constexpr std::array<bool, 256> PLAIN_PATH_STOPS = build_plain_path_stops();

constexpr bool is_ascii_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

constexpr char to_ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Each scheme code point (ASCII alphanumeric, "+", "-", ".") lower-cased; 0 for other bytes.
constexpr std::array<char, 256> build_scheme_lower() {
  std::array<char, 256> table{};
  for (int b = 0; b < 128; ++b) {
    if (is_ascii_alpha(b) || is_ascii_digit(b) || b == '+' || b == '-' || b == '.') {
      table[b] = to_ascii_lower(b);
    }
  }
  return table;
}

constexpr std::array<char, 256> SCHEME_LOWER = build_scheme_lower();

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (to_ascii_lower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
         equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

}  // namespace

class UrlParser {
 public:
  // Writes into `url`, which must be freshly made.
  UrlParser(std::string_view input, const Url* base, Url& url)
      : m_input(input), m_base(base), m_url(url) {}

  // False for the standard's "failure", with `url` left half written.
  bool run();

  // Steps 1 to 3 (clean_input), then run() on what they leave.
  static bool run_on_raw_input(std::string_view input, const Url* base, Url& url);

 private:
  // One run of the state machine for code point `c` at m_pointer. Returns false for the
  // standard's "return failure". Inlined into run()'s loop, so that a URL's dozen or so state
  // changes do not each pay for a call that saves and restores every register.
  [[gnu::always_inline]] inline bool step(int c);

  std::string& out() { return m_url.m_href; }
  std::uint32_t out_size() const { return static_cast<std::uint32_t>(m_url.m_href.size()); }
  std::string_view buffer() const {
    return m_input.substr(m_buffer_start, m_pointer - m_buffer_start);
  }
  std::string_view remaining_from_pointer() const { return m_input.substr(m_pointer); }
  int next() const {
    const auto i = static_cast<std::size_t>(m_pointer) + 1;
    return i < m_input.size() ? static_cast<unsigned char>(m_input[i]) : END;
  }
  bool is_slash(int c) const { return c == '/' || (m_url.m_special && c == '\\'); }
  // Moves m_pointer to the first byte from it on for which `stop` holds and returns that
  // code point (END if none): the states that only collect the bytes in between in their
  // buffer read them in bulk.
  template <typename Stop>
  int skip_to(Stop stop) {
    m_pointer = static_cast<std::ptrdiff_t>(
        find_first_byte(m_input, static_cast<std::size_t>(m_pointer), stop));
    return m_pointer < static_cast<std::ptrdiff_t>(m_input.size())
               ? static_cast<unsigned char>(m_input[m_pointer])
               : END;
  }
  // skip_to for a stop set of DELIMITERS.
  int skip_to_delimiter(std::uint8_t stop) {
    return skip_to([stop](unsigned char b) { return (DELIMITERS[b] & stop) != 0; });
  }
  bool ends_authority(int c) const { return c == END || is_slash(c) || c == '?' || c == '#'; }
  // The delimiters that end an authority of this URL's kind.
  std::uint8_t end_of_authority() const {
    return m_url.m_special ? ENDS_AUTHORITY | BACKSLASH : ENDS_AUTHORITY;
  }

  void set_scheme_end();
  void begin_authority(std::size_t buffer_start);
  void append_userinfo(std::string_view part);
  void finish_userinfo();
  bool parse_host(std::string_view input);
  bool end_host();
  void write_empty_host();
  void copy_base_authority();
  void copy_base_path();
  void copy_base_query();
  void shorten_path();
  void enter_path_start();
  void begin_query();
  void begin_fragment();
  bool begin_query_or_fragment(int c);
  bool finish_port();
  void path_step();
  bool copy_plain_segments();
  void opaque_path_step();
  void query_step();
  void finish();

  std::string_view m_input;
  const Url* m_base;
  Url& m_url;
  State m_state = State::SchemeStart;
  std::ptrdiff_t m_pointer = 0;
  // Where the standard's buffer begins in m_input, for the states whose buffer holds the
  // input unchanged (authority, host, port, file host).
  std::size_t m_buffer_start = 0;
  bool m_at_sign_seen = false;
  bool m_password_token_seen = false;
  bool m_inside_brackets = false;
  bool m_is_file = false;
};

std::expected<Url, ParseError> Url::parse(std::string_view input, const Url* base) {
  // Both parsers write into the result itself, which is never copied: a copy of a URL that was
  // written a moment ago has to wait for those writes to land.
  std::expected<Url, ParseError> result{Url()};
  if (input.size() > MAX_INPUT_LENGTH) {
    result = std::unexpected(ParseError::Failure);
  } else if (!parse_plain_special_url(input, *result) &&
             !UrlParser::run_on_raw_input(input, base, *result)) {
    result = std::unexpected(ParseError::Failure);
  }
  return result;
}

std::expected<Url, ParseError> parse_without_shortcut(std::string_view input, const Url* base) {
  std::expected<Url, ParseError> result{Url()};
  if (input.size() > Url::MAX_INPUT_LENGTH ||
      !UrlParser::run_on_raw_input(input, base, *result)) {
    result = std::unexpected(ParseError::Failure);
  }
  return result;
}

std::optional<Url> parse_by_shortcut_only(std::string_view input) {
  std::optional<Url> result{Url()};
  if (input.size() > Url::MAX_INPUT_LENGTH || !parse_plain_special_url(input, *result)) {
    result.reset();
  }
  return result;
}

bool UrlParser::run_on_raw_input(std::string_view input, const Url* base, Url& url) {
  std::string storage;
  return UrlParser(clean_input(input, storage), base, url).run();
}

// https://url.spec.whatwg.org/#concept-basic-url-parser, steps 4 to 10.
// NOTE: Steps 5 to 8 are the members' initial values: the encoding is always UTF-8, and the
//       buffer is the span of m_input from m_buffer_start to the pointer wherever it holds
//       the input unchanged, and the output itself where it does not.
bool UrlParser::run() {
  // Percent-encoding can make the output longer still, but rarely.
  out().reserve(m_input.size() + (m_base != nullptr ? m_base->m_href.size() : 0) + 8);
  const auto size = static_cast<std::ptrdiff_t>(m_input.size());
  // Step 9: run the state machine for the code point at the pointer; after a run at the
  // EOF code point go on to step 10, else increase the pointer and run again.
  while (true) {
    const int c = m_pointer < size ? static_cast<unsigned char>(m_input[m_pointer]) : END;
    if (!step(c)) return false;
    if (m_pointer >= size) break;
    ++m_pointer;
  }
  // Step 10: return url, serialised (finish() adds what the serialiser adds at the end).
  finish();
  // AD-HOC: offsets are 32-bit; only a chain of huge relative parses could outgrow them.
  return out().size() < Url::NONE;
}

bool UrlParser::step(int c) {
  const Url* base = m_base;
  switch (m_state) {
    // https://url.spec.whatwg.org/#scheme-start-state
    case State::SchemeStart:
      // Step 1: an ASCII alpha starts the scheme, lower-cased (the buffer is the output).
      // Step 2: otherwise there is no scheme; read this code point again in no scheme state.
      if (is_ascii_alpha(c)) {
        out().push_back(to_ascii_lower(c));
        m_state = State::Scheme;
      } else {
        m_state = State::NoScheme;
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#scheme-state
    case State::Scheme: {
      // Step 1 for the whole run of scheme code points: each goes to the buffer, which is
      // the output, lower-cased.
      m_pointer += static_cast<std::ptrdiff_t>(
          append_mapped_until_zero(out(), remaining_from_pointer(), SCHEME_LOWER));
      c = m_pointer < static_cast<std::ptrdiff_t>(m_input.size())
              ? static_cast<unsigned char>(m_input[m_pointer])
              : END;
      if (c != ':') {
        // Step 3: no scheme after all; start over from the first code point.
        out().clear();
        m_state = State::NoScheme;
        m_pointer = -1;
        return true;
      }
      // Step 2.2: url's scheme is the buffer; step 2.4 has nothing to empty.
      set_scheme_end();
      if (m_is_file) {
        // Step 2.5.
        m_state = State::File;
      } else if (m_url.m_special && base != nullptr && base->scheme() == m_url.scheme()) {
        // Step 2.6.
        m_state = State::SpecialRelativeOrAuthority;
      } else if (m_url.m_special) {
        // Step 2.7.
        m_state = State::SpecialAuthoritySlashes;
      } else if (next() == '/') {
        // Step 2.8.
        m_state = State::PathOrAuthority;
        ++m_pointer;
      } else {
        // Step 2.9: the path is an empty opaque path.
        m_url.m_opaque_path = true;
        m_url.m_path_start = out_size();
        m_state = State::OpaquePath;
      }
      return true;
    }

    // https://url.spec.whatwg.org/#no-scheme-state
    case State::NoScheme:
      // Step 1.
      if (base == nullptr || (base->m_opaque_path && c != '#')) return false;
      if (base->m_opaque_path) {
        // Step 2: the base's scheme, path and query, with an empty fragment.
        m_url = *base;
        if (m_url.m_fragment_start != Url::NONE) out().resize(m_url.m_fragment_start);
        begin_fragment();
      } else {
        // Steps 3 and 4.
        m_state = base->scheme() == "file" ? State::File : State::Relative;
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#special-relative-or-authority-state
    case State::SpecialRelativeOrAuthority:
      // Step 1: "//" leads to the authority; step 2: anything else is relative.
      if (c == '/' && next() == '/') {
        m_state = State::SpecialAuthorityIgnoreSlashes;
        ++m_pointer;
      } else {
        m_state = State::Relative;
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#path-or-authority-state
    case State::PathOrAuthority:
      if (c == '/') {
        // Step 1.
        begin_authority(m_pointer + 1);
      } else {
        // Step 2.
        m_url.m_path_start = out_size();
        m_state = State::Path;
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#relative-state
    case State::Relative:
      // Step 2: the base's scheme ("special relative or authority" wrote the same one).
      if (out().empty()) {
        out().assign(base->m_href, 0, base->m_scheme_end);
        set_scheme_end();
      }
      // Steps 3 and 4: "/", or "\\" in a special URL.
      if (is_slash(c)) {
        m_state = State::RelativeSlash;
        return true;
      }
      // Step 5.1: the base's credentials, host, port and path.
      // NOTE: The base's query is copied only where step 5 keeps it: at a "#" and at the end.
      copy_base_authority();
      copy_base_path();
      if (c == '?') {
        // Step 5.2.
        begin_query();
      } else if (c == '#') {
        // Step 5.3.
        copy_base_query();
        begin_fragment();
      } else if (c != END) {
        // Step 5.4: no query, the base's path shortened, and the path state reads c again.
        shorten_path();
        m_state = State::Path;
        --m_pointer;
      } else {
        copy_base_query();
      }
      return true;

    // https://url.spec.whatwg.org/#relative-slash-state
    case State::RelativeSlash:
      if (m_url.m_special && (c == '/' || c == '\\')) {
        // Step 1.
        m_state = State::SpecialAuthorityIgnoreSlashes;
      } else if (c == '/') {
        // Step 2.
        begin_authority(m_pointer + 1);
      } else {
        // Step 3: the base's credentials, host and port; the path state reads c again.
        copy_base_authority();
        m_state = State::Path;
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#special-authority-slashes-state
    case State::SpecialAuthoritySlashes:
      // Step 1 skips "//"; step 2 reads c again without it.
      m_state = State::SpecialAuthorityIgnoreSlashes;
      if (c == '/' && next() == '/') {
        ++m_pointer;
      } else {
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
    case State::SpecialAuthorityIgnoreSlashes:
      // Step 1; step 2 stays in this state at every further slash.
      if (c != '/' && c != '\\') {
        begin_authority(m_pointer);
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#authority-state
    // NOTE: Step 3 appends one code point a run to the buffer; here one run skips every code
    //       point up to the next that steps 1 or 2 act on.
    case State::Authority: {
      const std::uint8_t stop = AT_SIGN | end_of_authority();
      // NOTE: The first pass also stops at ":", "[" and "]", which the host state looks for:
      //       without them, it would read the whole buffer and stop where this state stops.
      c = skip_to_delimiter(stop | COLON | BRACKET);
      const bool plain_host = c == END || (DELIMITERS[c] & (COLON | BRACKET)) == 0;
      if (!plain_host) c = skip_to_delimiter(stop);
      if (c == '@') {
        // Step 1: the buffer so far is credentials; a later "@" belongs to them too.
        // Steps 1.2 and 1.3 (an earlier "@" is prepended as "%40"), then 1.4 and 1.5.
        if (m_at_sign_seen) append_userinfo("%40");
        m_at_sign_seen = true;
        append_userinfo(buffer());
        m_buffer_start = m_pointer + 1;
      } else if (ends_authority(c)) {
        // Step 2.1.
        if (m_at_sign_seen && buffer().empty()) return false;
        finish_userinfo();
        // The host state's last step, at once, when it would only read the buffer again.
        if (plain_host) return end_host();
        // Step 2.2: read the buffer again, as the host.
        m_pointer = static_cast<std::ptrdiff_t>(m_buffer_start) - 1;
        m_inside_brackets = false;
        m_state = State::Host;
      }
      return true;
    }

    // https://url.spec.whatwg.org/#host-state
    // NOTE: As in the authority state, step 4.3 is one skip over the code points it appends.
    case State::Host:
      c = skip_to_delimiter(COLON | BRACKET | end_of_authority());
      if (c == ':' && !m_inside_brackets) {
        // Steps 2.1, 2.3 and 2.4, then 2.5.
        if (buffer().empty() || !parse_host(buffer())) return false;
        m_buffer_start = m_pointer + 1;
        m_state = State::Port;
      } else if (ends_authority(c)) {
        // Step 3.
        return end_host();
      } else if (c == '[') {
        // Steps 4.1 and 4.2.
        m_inside_brackets = true;
      } else if (c == ']') {
        m_inside_brackets = false;
      }
      return true;

    // https://url.spec.whatwg.org/#port-state
    case State::Port:
      // Step 1 for the whole run of digits.
      c = skip_to([](unsigned char b) { return !is_ascii_digit(b); });
      // Step 3 fails at any other code point than step 2's; steps 2.1 and 2.3 follow.
      if (!ends_authority(c) || !finish_port()) return false;
      enter_path_start();
      --m_pointer;
      return true;

    // https://url.spec.whatwg.org/#file-state
    // NOTE: Step 2's empty host is written only where the host stays empty, since the
    //       output cannot take a host back (write_empty_host()).
    case State::File:
      // Step 1.
      if (out().empty()) {
        out().assign("file");
        set_scheme_end();
      }
      if (c == '/' || c == '\\') {
        // Step 3.
        m_state = State::FileSlash;
      } else if (base != nullptr && base->scheme() == "file") {
        // Step 4.1: the base's host; its path and query where the steps below keep them.
        copy_base_authority();
        if (c == '?') {
          // Step 4.2.
          copy_base_path();
          begin_query();
        } else if (c == '#') {
          // Step 4.3.
          copy_base_path();
          copy_base_query();
          begin_fragment();
        } else if (c != END) {
          // Step 4.4: no query; the path state reads c again.
          // Step 4.4.2: a drive letter starts the path afresh instead of joining the base's.
          if (!starts_with_windows_drive_letter(remaining_from_pointer())) {
            copy_base_path();
            shorten_path();
          }
          m_state = State::Path;
          --m_pointer;
        } else {
          // At the end, step 4.1's path and query are the URL's.
          copy_base_path();
          copy_base_query();
        }
      } else {
        // Step 5.
        write_empty_host();
        m_state = State::Path;
        --m_pointer;
      }
      return true;

    // https://url.spec.whatwg.org/#file-slash-state
    case State::FileSlash:
      if (c == '/' || c == '\\') {
        // Step 1.
        m_buffer_start = m_pointer + 1;
        m_state = State::FileHost;
        return true;
      }
      if (base != nullptr && base->scheme() == "file") {
        // Step 2.1.1.
        copy_base_authority();
        // Step 2.1.2: keep the base's drive letter unless the input names its own.
        const std::string_view base_path = base->path();
        if (!starts_with_windows_drive_letter(remaining_from_pointer()) && base_path.size() >= 3 &&
            is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
            (base_path.size() == 3 || base_path[3] == '/')) {
          out().append(base_path.substr(0, 3));
        }
      } else {
        // NOTE: Without a file base the host is the file state's empty host.
        write_empty_host();
      }
      // Step 2.2.
      m_state = State::Path;
      --m_pointer;
      return true;

    // https://url.spec.whatwg.org/#file-host-state
    case State::FileHost:
      // Step 2 for the whole run of the buffer, then step 1 at the code point that ends it.
      c = skip_to([](unsigned char b) { return b == '/' || b == '\\' || b == '?' || b == '#'; });
      if (is_windows_drive_letter(buffer())) {
        // Step 1.1: the "host" is a drive letter; the path state reads it again.
        write_empty_host();
        m_state = State::Path;
        m_pointer = static_cast<std::ptrdiff_t>(m_buffer_start) - 1;
        return true;
      }
      if (buffer().empty()) {
        // Step 1.2.
        write_empty_host();
      } else {
        // Step 1.3: the host, parsed as a special URL's; 1.3.3: "localhost" is empty.
        out().append("//");
        m_url.m_has_host = true;
        m_url.m_username_end = m_url.m_host_start = out_size();
        if (!parse_host(buffer())) return false;
        if (std::string_view(out()).substr(m_url.m_host_start) == "localhost") {
          out().resize(m_url.m_host_start);
          m_url.m_host_end = m_url.m_host_start;
        }
      }
      enter_path_start();
      --m_pointer;
      return true;

    // https://url.spec.whatwg.org/#path-start-state
    case State::PathStart:
      if (m_url.m_special) {
        // Step 1.
        m_state = State::Path;
        if (c != '/' && c != '\\') --m_pointer;
      } else if (c == '?') {
        // Step 2.
        begin_query();
      } else if (c == '#') {
        // Step 3.
        begin_fragment();
      } else if (c != END) {
        // Step 4.
        m_state = State::Path;
        if (c != '/') --m_pointer;
      }
      return true;

    case State::Path:
      path_step();
      return true;

    case State::OpaquePath:
      opaque_path_step();
      return true;

    case State::Query:
      query_step();
      return true;

    // https://url.spec.whatwg.org/#fragment-state
    case State::Fragment:
      // Step 1.3 for every code point up to the end.
      append_percent_encoded(out(), m_input.substr(m_pointer), EncodeSet::Fragment);
      m_pointer = static_cast<std::ptrdiff_t>(m_input.size());
      return true;
  }
  return false;
}

void UrlParser::set_scheme_end() {
  m_url.m_scheme_end = out_size();
  const std::string_view scheme = out();
  m_url.m_special = is_special_scheme(scheme);
  m_is_file = scheme == "file";
  out().push_back(':');
}

// Enters the authority state with the buffer starting at `buffer_start`. The serialiser
// writes "//" before every host, so it goes out now.
void UrlParser::begin_authority(std::size_t buffer_start) {
  out().append("//");
  m_url.m_has_host = true;
  m_url.m_username_end = out_size();
  m_buffer_start = buffer_start;
  m_state = State::Authority;
}

// Step 1.4 of the authority state, for part of its buffer: the first ":" separates the
// username from the password (step 1.4.1); each other code point is percent-encoded with the
// userinfo set (steps 1.4.2 to 1.4.4). Both are written in place, in the order they arrive.
void UrlParser::append_userinfo(std::string_view part) {
  for (char c : part) {
    if (c == ':' && !m_password_token_seen) {
      m_password_token_seen = true;
      m_url.m_username_end = out_size();
      out().push_back(':');
      continue;
    }
    append_percent_encoded(out(), static_cast<unsigned char>(c), EncodeSet::Userinfo);
  }
}

// The serialiser's credentials: "username[:password]@" only when either is non-empty.
void UrlParser::finish_userinfo() {
  const std::uint32_t userinfo_start = m_url.m_scheme_end + 3;
  if (!m_password_token_seen) {
    m_url.m_username_end = out_size();
  } else if (out_size() == m_url.m_username_end + 1) {
    out().resize(m_url.m_username_end);
  }
  if (out_size() > userinfo_start) out().push_back('@');
  m_url.m_host_start = out_size();
}

bool UrlParser::parse_host(std::string_view input) {
  if (!append_host(out(), input, !m_url.m_special)) return false;
  m_url.m_host_end = out_size();
  return true;
}

// Step 3 of the host state: the buffer is the host, and the path starts at the pointer.
bool UrlParser::end_host() {
  // Step 3.1.
  if (m_url.m_special && buffer().empty()) return false;
  // Steps 3.3 and 3.4, then 3.5.
  if (!parse_host(buffer())) return false;
  enter_path_start();
  --m_pointer;
  return true;
}

// A file URL's host that is the empty string: "file://" then the path.
void UrlParser::write_empty_host() {
  out().append("//");
  m_url.m_has_host = true;
  m_url.m_username_end = m_url.m_host_start = m_url.m_host_end = out_size();
  m_url.m_path_start = out_size();
}

// The base's username, password, host and port. The output so far is the base's scheme
// and ":", so the base's offsets hold here unchanged.
void UrlParser::copy_base_authority() {
  if (m_base->m_has_host) {
    const std::size_t begin = m_base->m_scheme_end + 1;
    out().append(m_base->m_href, begin, m_base->m_path_start - begin);
    m_url.m_has_host = true;
    m_url.m_username_end = m_base->m_username_end;
    m_url.m_host_start = m_base->m_host_start;
    m_url.m_host_end = m_base->m_host_end;
    m_url.m_port = m_base->m_port;
  }
  m_url.m_path_start = out_size();
}

void UrlParser::copy_base_path() { out().append(m_base->path()); }

void UrlParser::copy_base_query() {
  if (m_base->m_query_start == Url::NONE) return;
  m_url.m_query_start = out_size();
  out().push_back('?');
  out().append(*m_base->query());
}

// https://url.spec.whatwg.org/#shorten-a-urls-path, on the path at the end of the output.
void UrlParser::shorten_path() {
  const std::string_view path = std::string_view(out()).substr(m_url.m_path_start);
  if (path.empty()) return;
  // Step 3: a file URL's lone drive letter stays.
  if (m_is_file && path.size() == 3 && is_normalized_windows_drive_letter(path.substr(1))) return;
  // Step 4: remove the last segment.
  out().resize(out().rfind('/'));
}

void UrlParser::enter_path_start() {
  m_url.m_path_start = out_size();
  m_state = State::PathStart;
}

void UrlParser::begin_query() {
  m_url.m_query_start = out_size();
  out().push_back('?');
  m_state = State::Query;
}

void UrlParser::begin_fragment() {
  m_url.m_fragment_start = out_size();
  out().push_back('#');
  m_state = State::Fragment;
}

// What a path's end starts: "?" the query, "#" the fragment. False for any other `c`.
bool UrlParser::begin_query_or_fragment(int c) {
  if (c == '?') {
    begin_query();
    return true;
  }
  if (c == '#') {
    begin_fragment();
    return true;
  }
  return false;
}

// Step 2.1 of the port state: the buffer's digits as a number, left out when it is the
// scheme's default.
bool UrlParser::finish_port() {
  const std::string_view digits = buffer();
  if (digits.empty()) return true;
  // Steps 2.1.1 and 2.1.2, digit by digit, so that no run of digits can overflow.
  unsigned port = 0;
  for (char digit : digits) {
    port = port * 10 + static_cast<unsigned>(digit - '0');
    if (port > 65535) return false;
  }
  // Step 2.1.3.
  if (default_port(m_url.scheme()) == port) return true;
  m_url.m_port = static_cast<std::uint16_t>(port);
  char text[8];
  const auto result = std::to_chars(text, text + sizeof text, port);
  out().push_back(':');
  out().append(text, result.ptr);
  return true;
}

// https://url.spec.whatwg.org/#path-state, one whole segment a turn, up to the end of the
// path: each segment's bytes go to the output at once (step 2.3 for each code point), then
// its terminator is handled as step 1 does.
// NOTE: The buffer is the segment as written to the output, after "/": a dot segment is
//       taken back out of it, which is the same as never appending it.
void UrlParser::path_step() {
  if (!m_is_file && copy_plain_segments()) return;
  const auto is_stop = [](unsigned char byte) { return SEGMENT_STOPS[byte]; };
  while (true) {
    const std::size_t segment_start = out().size();
    out().push_back('/');
    // One pass: copy runs of bytes that need no escape, escape the others, stop at the end
    // of the segment. Every terminator but "\\" is in the path percent-encode set.
    auto run_start = static_cast<std::size_t>(m_pointer);
    std::size_t end = find_first_byte(m_input, run_start, is_stop);
    int c = END;
    for (; end < m_input.size(); end = find_first_byte(m_input, end + 1, is_stop)) {
      const auto byte = static_cast<unsigned char>(m_input[end]);
      if (is_slash(byte) || byte == '?' || byte == '#') {
        c = byte;
        break;
      }
      out().append(m_input.substr(run_start, end - run_start));
      append_percent_encoded(out(), byte, EncodeSet::Path);
      run_start = end + 1;
    }
    out().append(m_input.substr(run_start, end - run_start));
    m_pointer = static_cast<std::ptrdiff_t>(end);

    // Only a segment of one to six bytes that starts with "." or "%" can be a dot segment.
    const std::string_view segment = std::string_view(out()).substr(segment_start + 1);
    const bool may_be_dots = !segment.empty() && segment.size() <= 6 &&
                             (segment.front() == '.' || segment.front() == '%');
    if (may_be_dots && is_double_dot_segment(segment)) {
      // Step 1.2.
      out().resize(segment_start);
      shorten_path();
      if (!is_slash(c)) out().push_back('/');
    } else if (may_be_dots && is_single_dot_segment(segment)) {
      // Step 1.3.
      out().resize(segment_start);
      if (!is_slash(c)) out().push_back('/');
    } else if (m_is_file && segment_start == m_url.m_path_start &&
               is_windows_drive_letter(segment)) {
      // Step 1.4.1; the segment itself is already appended (step 1.4.2).
      out()[segment_start + 2] = ':';
    }
    // Steps 1.6 and 1.7.
    if (c == END || begin_query_or_fragment(c)) return;
    // A slash: the next segment starts after it, and is empty at the end of the input.
    ++m_pointer;
  }
}

// NOTE: Most paths are segments of bytes that the path state copies as they are, none of them a
//       dot segment. This copies the longest run of such whole segments from the pointer in
//       one piece, as the path state would, segment by segment; file URLs, whose first segment
//       may be a drive letter, take the path state's own way. Returns true when the run ended
//       the path, and leaves the pointer at the next segment otherwise.
bool UrlParser::copy_plain_segments() {
  const auto start = static_cast<std::size_t>(m_pointer);
  const auto is_stop = [](unsigned char byte) { return PLAIN_PATH_STOPS[byte]; };
  std::size_t end = find_first_byte(m_input, start, is_stop);
  // A "." or "%" inside a segment cannot start a dot segment: look on past it.
  while (end < m_input.size() && (m_input[end] == '.' || m_input[end] == '%') && end > start &&
         m_input[end - 1] != '/') {
    end = find_first_byte(m_input, end + 1, is_stop);
  }
  const int c = end < m_input.size() ? static_cast<unsigned char>(m_input[end]) : END;
  if (c == END || c == '?' || c == '#') {
    out().push_back('/');
    out().append(m_input.substr(start, end - start));
    m_pointer = static_cast<std::ptrdiff_t>(end);
    begin_query_or_fragment(c);
    return true;
  }
  // The run stops inside the segment that holds `end`; the segments before it are whole.
  const std::size_t last_slash = m_input.rfind('/', end);
  if (last_slash == std::string_view::npos || last_slash < start) return false;
  out().push_back('/');
  out().append(m_input.substr(start, last_slash - start));
  m_pointer = static_cast<std::ptrdiff_t>(last_slash + 1);
  return false;
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state, up to the query or fragment.
void UrlParser::opaque_path_step() {
  const auto size = static_cast<std::ptrdiff_t>(m_input.size());
  while (m_pointer < size) {
    const char c = m_input[m_pointer];
    // Steps 1 and 2.
    if (begin_query_or_fragment(c)) return;
    // Step 3: a space before "?" or "#" is escaped, or the serialisation would end in a
    // space that parsing it again would strip.
    const int following = next();
    if (c == ' ' && (following == '?' || following == '#')) {
      out().append("%20");
    } else {
      // Steps 3.2 and 4.3: a space as it is (no set holds it), the rest with the C0 control set.
      append_percent_encoded(out(), static_cast<unsigned char>(c), EncodeSet::C0Control);
    }
    ++m_pointer;
  }
}

// https://url.spec.whatwg.org/#query-state, up to the fragment.
// NOTE: UTF-8 is the only encoding, so step 1 has nothing to do and percent-encoding after
//       encoding is UTF-8 percent-encoding.
void UrlParser::query_step() {
  // Step 3.3 for every code point up to "#" or the end.
  std::size_t end = m_input.find('#', m_pointer);
  if (end == std::string_view::npos) end = m_input.size();
  // Steps 2.1 and 2.2.
  const EncodeSet set = m_url.m_special ? EncodeSet::SpecialQuery : EncodeSet::Query;
  append_percent_encoded(out(), m_input.substr(m_pointer, end - m_pointer), set);
  m_pointer = static_cast<std::ptrdiff_t>(end);
  // Step 2.4.
  if (end < m_input.size()) begin_fragment();
}

// What https://url.spec.whatwg.org/#concept-url-serializer writes that the states cannot
// know while they write: the offsets of a missing host, and step 3's "/.".
void UrlParser::finish() {
  if (m_url.m_has_host) return;
  const std::uint32_t after_scheme = m_url.m_scheme_end + 1;
  m_url.m_username_end = m_url.m_host_start = m_url.m_host_end = after_scheme;
  // Serialiser step 3: a host-less path that starts with an empty segment gets "/." in
  // front, or "//" would read as the start of a host.
  if (m_url.m_opaque_path) return;
  const std::string_view path = m_url.path();
  if (path.size() < 2 || path[0] != '/' || path[1] != '/') return;
  out().insert(m_url.m_path_start, "/.");
  m_url.m_path_start += 2;
  if (m_url.m_query_start != Url::NONE) m_url.m_query_start += 2;
  if (m_url.m_fragment_start != Url::NONE) m_url.m_fragment_start += 2;
}

}  // namespace kelvorin::url
