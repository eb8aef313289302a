// What the basic URL parser does with the input this shortcut accepts, state by state
// (https://url.spec.whatwg.org/#concept-basic-url-parser):
// - scheme start, scheme: the ASCII letters up to ":" are the scheme, lower-cased;
// - special relative or authority, special authority slashes, special authority ignore
//   slashes: "//" and then a byte that is no slash lead to the authority state, with or
//   without a base;
// - authority: no "@" comes before the end of the host, so there are no credentials;
// - host: the buffer is the host, without "%" or any other forbidden domain code point, and
//   ASCII, so domain to ASCII only lower-cases it; a domain that ends in a number is IPv4 and
//   takes the full way;
// - port: digits up to the end of the authority; the default port is left out;
// - path start, path: segments without bytes of the path percent-encode set, none of them a
//   dot segment, are copied as they are; an absent path is "/";
// - query, fragment: bytes outside the special-query and fragment percent-encode sets are
//   copied as they are.
// Bytes up to 0x20 and from 0x7F up belong to no class of the table below that a component
// may hold, so input that needs trimming, stripping or UTF-8 repair never gets through. The
// serialisation is then the input with scheme and host lower-cased, the port written in decimal,
// and "/" for an absent path: one allocation and a few copies.

#include "url/plain_special_url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "url/domain_to_ascii.h"
#include "url/ipv4.h"
#include "url/percent_encoding.h"
#include "url/scheme.h"

namespace kelvorin::url {
namespace {

// The classes a byte may belong to; a byte's entry in the table holds the bits of its classes.
enum ByteClass : std::uint8_t {
  LETTER = 1 << 0,     // ASCII letter, as in a special scheme
  DIGIT = 1 << 1,      // ASCII digit
  HOST = 1 << 2,       // ASCII and no forbidden domain code point
  PATH = 1 << 3,       // "/" or a byte outside the path percent-encode set (which holds "?", "#")
  DOT_START = 1 << 4,  // "." or "%", with which every dot segment starts
  QUERY = 1 << 5,      // not in the special-query percent-encode set (which holds "#")
  FRAGMENT = 1 << 6,   // not in the fragment percent-encode set
};

constexpr std::array<std::uint8_t, 256> build_classes() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    std::uint8_t bits = 0;
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) bits |= LETTER;
    if (b >= '0' && b <= '9') bits |= DIGIT;
    if (b < 0x80 && !is_forbidden_domain_code_point(byte)) bits |= HOST;
    if ((!in_encode_set(byte, EncodeSet::Path) && b != '\\') || b == '/') bits |= PATH;
    if (b == '.' || b == '%') bits |= DOT_START;
    if (!in_encode_set(byte, EncodeSet::SpecialQuery)) bits |= QUERY;
    if (!in_encode_set(byte, EncodeSet::Fragment)) bits |= FRAGMENT;
    table[b] = bits;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> CLASSES = build_classes();

std::uint8_t class_at(std::string_view input, std::size_t i) {
  return CLASSES[static_cast<unsigned char>(input[i])];
}

// Bytes up to 0x20 and from 0x7F up belong to none of the classes that skip_class() reads,
// so that the test of sixteen bytes at once below need only compare with printable bytes.
constexpr bool only_printable_in(std::uint8_t classes) {
  for (int b = 0; b < 256; ++b) {
    if ((b <= 0x20 || b >= 0x7F) && (CLASSES[b] & classes) != 0) return false;
  }
  return true;
}
static_assert(only_printable_in(HOST | PATH | DOT_START | QUERY | FRAGMENT));

#if defined(__SSE2__)

// The printable bytes that are of one of `classes` (`member`), or of none of them.
template <std::uint8_t classes, bool member>
constexpr auto printable_bytes() {
  constexpr auto selected = [](int b) { return ((CLASSES[b] & classes) != 0) == member; };
  constexpr std::size_t count = [selected] {
    std::size_t n = 0;
    for (int b = 0x21; b < 0x7F; ++b) n += selected(b) ? 1 : 0;
    return n;
  }();
  std::array<char, count> bytes{};
  std::size_t n = 0;
  for (int b = 0x21; b < 0x7F; ++b) {
    if (selected(b)) bytes[n++] = static_cast<char>(b);
  }
  return bytes;
}

// Bit k is set when byte k of `block` is of one of `classes` (`member`), or of none of them.
template <std::uint8_t classes, bool member>
unsigned classify(__m128i block) {
  // As signed bytes, those from 0x80 up are below 0x21.
  __m128i found = member ? _mm_setzero_si128()
                         : _mm_or_si128(_mm_cmplt_epi8(block, _mm_set1_epi8(0x21)),
                                        _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F)));
  for (const char byte : printable_bytes<classes, member>()) {
    found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}

#endif

// The index of the first byte from `from` on that is not of class `wanted`, or input.size().
// With `watch_segment_starts`, sets `saw_dot_start` when a byte before it that follows a "/"
// is "." or "%", as the first byte of every dot segment is.
template <ByteClass wanted, bool watch_segment_starts = false>
std::size_t skip_class(std::string_view input, std::size_t from, bool& saw_dot_start) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t size = input.size();
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen bytes a turn: most components are long runs of bytes that need nothing done. The
  // last sixteen bytes of the input are read in one piece too, overlapping those read before.
  if (size >= 16 && i < size) {
    unsigned slash_before_block = 0;
    const auto read = [&](std::size_t start, unsigned fresh) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
      const unsigned stops = classify<wanted, false>(block) & fresh;
      if constexpr (watch_segment_starts) {
        const unsigned before_stop = stops != 0 ? (stops & -stops) - 1 : 0xFFFF;
        const auto slashes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('/'))));
        const unsigned after_slash = (slashes << 1) | slash_before_block;
        saw_dot_start |=
            (classify<DOT_START, true>(block) & after_slash & before_stop & fresh) != 0;
        slash_before_block = slashes >> 15;
      }
      return stops;
    };
    for (; i + 16 <= size; i += 16) {
      if (const unsigned stops = read(i, 0xFFFF)) {
        return i + static_cast<std::size_t>(__builtin_ctz(stops));
      }
    }
    if (i == size) return size;
    const std::size_t start = size - 16;
    const unsigned stops = read(start, (0xFFFFU << (i - start)) & 0xFFFF);
    return stops != 0 ? start + static_cast<std::size_t>(__builtin_ctz(stops)) : size;
  }
#endif
  for (; i < size; ++i) {
    const std::uint8_t classes = CLASSES[bytes[i]];
    if ((classes & wanted) == 0) break;
    if (watch_segment_starts && (classes & DOT_START) != 0 && i > 0 && bytes[i - 1] == '/') {
      saw_dot_start = true;
    }
  }
  return i;
}

// True when some segment of `path` ("/" and segments) may be a dot segment: one of one to
// six bytes that starts with "." or "%".
bool may_hold_dot_segment(std::string_view path) {
  for (std::size_t start = 1; start < path.size(); ++start) {
    if (path[start - 1] != '/' || (path[start] != '.' && path[start] != '%')) continue;
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end - start <= 6) return true;
  }
  return false;
}

constexpr char to_lower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); }

// `size` bytes of ASCII from `in`, lower-cased, to `out`, which does not overlap `in`.
void copy_lower_cased(char* __restrict out, const char* __restrict in, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out[i] = to_lower(in[i]);
}

// The longest special scheme, "https".
constexpr std::size_t MAX_SCHEME_SIZE = 5;

}  // namespace

bool parse_plain_special_url(std::string_view input, Url& url) {
  const std::size_t size = input.size();

  // The scheme, and then "://".
  char scheme[MAX_SCHEME_SIZE];
  std::size_t scheme_size = 0;
  while (scheme_size < MAX_SCHEME_SIZE && scheme_size < size &&
         (class_at(input, scheme_size) & LETTER) != 0) {
    scheme[scheme_size] = to_lower(input[scheme_size]);
    ++scheme_size;
  }
  const std::size_t host_start = scheme_size + 3;
  if (host_start >= size || input.substr(scheme_size, 3) != "://") return false;
  // Nothing for schemes that are not special, and for "file".
  const std::optional<std::uint16_t> default_port_of_scheme =
      default_port(std::string_view(scheme, scheme_size));
  if (!default_port_of_scheme) return false;

  // The host: a slash right after "//" leaves it empty, so that the full parser reads it.
  bool unused = false;
  std::size_t pointer = skip_class<HOST>(input, host_start, unused);
  const std::size_t host_size = pointer - host_start;
  if (host_size == 0 || ends_in_a_number(input.substr(host_start, host_size))) return false;

  // The port, left out when it is the scheme's default.
  // Not a std::optional: its parts, copied byte by byte into the URL, made the copy wait
  // for the stores before it.
  bool has_port = false;
  std::uint16_t port = 0;
  if (pointer < size && input[pointer] == ':') {
    const std::size_t digits_start = ++pointer;
    unsigned value = 0;
    for (; pointer < size && (class_at(input, pointer) & DIGIT) != 0; ++pointer) {
      value = value * 10 + static_cast<unsigned>(input[pointer] - '0');
      if (value > 65535) return false;
    }
    if (pointer > digits_start && value != *default_port_of_scheme) {
      has_port = true;
      port = static_cast<std::uint16_t>(value);
    }
  }

  // Path, query and fragment: copied as they are from here on.
  const std::size_t rest_start = pointer;
  const bool has_path = pointer < size && input[pointer] == '/';
  if (has_path) {
    bool saw_dot_start = false;
    pointer = skip_class<PATH, true>(input, pointer, saw_dot_start);
    if (saw_dot_start && may_hold_dot_segment(input.substr(rest_start, pointer - rest_start))) {
      return false;
    }
  }
  std::size_t query_start = std::string_view::npos;
  if (pointer < size && input[pointer] == '?') {
    query_start = pointer;
    pointer = skip_class<QUERY>(input, pointer + 1, unused);
  }
  std::size_t fragment_start = std::string_view::npos;
  if (pointer < size && input[pointer] == '#') {
    fragment_start = pointer;
    pointer = skip_class<FRAGMENT>(input, pointer + 1, unused);
  }
  if (pointer != size) return false;

  // The serialisation, written once.
  char port_text[5];
  const std::size_t port_size =
      has_port ? static_cast<std::size_t>(
                     std::to_chars(port_text, port_text + sizeof port_text, port).ptr - port_text)
               : 0;
  const std::size_t host_end = host_start + host_size;
  const std::size_t path_start = host_end + (has_port ? 1 + port_size : 0);
  const std::size_t rest_in_output = path_start + (has_path ? 0 : 1);
  const std::size_t output_size = rest_in_output + (size - rest_start);
  url.m_href.resize_and_overwrite(output_size, [&](char* out, std::size_t) {
    std::memcpy(out, scheme, scheme_size);
    std::memcpy(out + scheme_size, "://", 3);
    copy_lower_cased(out + host_start, input.data() + host_start, host_size);
    if (has_port) {
      out[host_end] = ':';
      std::memcpy(out + host_end + 1, port_text, port_size);
    }
    if (!has_path) out[path_start] = '/';
    std::memcpy(out + rest_in_output, input.data() + rest_start, size - rest_start);
    return output_size;
  });

  const auto offset = [&](std::size_t input_index) {
    return input_index == std::string_view::npos
               ? Url::NONE
               : static_cast<std::uint32_t>(input_index - rest_start + rest_in_output);
  };
  url.m_scheme_end = static_cast<std::uint32_t>(scheme_size);
  url.m_username_end = url.m_host_start = static_cast<std::uint32_t>(host_start);
  url.m_host_end = static_cast<std::uint32_t>(host_end);
  url.m_path_start = static_cast<std::uint32_t>(path_start);
  url.m_query_start = offset(query_start);
  url.m_fragment_start = offset(fragment_start);
  if (has_port) url.m_port = port;
  url.m_has_host = true;
  url.m_special = true;
  return true;
}

}  // namespace kelvorin::url
