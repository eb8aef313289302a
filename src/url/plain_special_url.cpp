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
// Bytes up to U+0020 and from U+007F up belong to no class of the table below, so input that
// needs trimming, stripping or UTF-8 repair never gets through. The serialisation is then the
// input with scheme and host lower-cased, the port written in decimal, and "/" for an absent
// path: one allocation and a few copies.

#include "url/plain_special_url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "url/domain_to_ascii.h"
#include "url/ipv4.h"
#include "url/percent_encoding.h"
#include "url/scheme.h"

namespace kelvorin::url {
namespace {

// The classes a byte may belong to; a byte's entry in the table holds the bits of its classes.
enum ByteClass : std::uint8_t {
  LETTER = 1 << 0,     // ASCII letter, as in a special scheme
  UPPER = 1 << 1,      // ASCII upper-case letter, which a scheme or domain lower-cases
  DIGIT = 1 << 2,      // ASCII digit
  HOST = 1 << 3,       // ASCII and no forbidden domain code point
  PATH = 1 << 4,       // "/" or a byte outside the path percent-encode set (which holds "?", "#")
  DOT_START = 1 << 5,  // "." or "%", with which every dot segment starts
  QUERY = 1 << 6,      // not in the special-query percent-encode set (which holds "#")
  FRAGMENT = 1 << 7,   // not in the fragment percent-encode set
};

constexpr std::array<std::uint8_t, 256> build_classes() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    std::uint8_t bits = 0;
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) bits |= LETTER;
    if (b >= 'A' && b <= 'Z') bits |= UPPER;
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

// The index of the first byte from `from` on that is not of class `wanted`, or input.size();
// `seen` gathers the classes of the bytes before it, and may gather those of a few bytes
// before `from` too. Eight bytes a turn, with one test for all of them: most components are
// long runs of bytes that need nothing done.
[[gnu::always_inline]] inline std::size_t skip_class(std::string_view input, std::size_t from,
                                                     ByteClass wanted, std::uint8_t& seen) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t size = input.size();
  const auto block_classes = [&](std::size_t start, std::uint8_t& any) {
    std::uint8_t all = 0xFF;
    for (std::size_t k = 0; k < 8; ++k) {
      all &= CLASSES[bytes[start + k]];
      any |= CLASSES[bytes[start + k]];
    }
    return all;
  };
  std::size_t i = from;
  for (; i + 8 <= size; i += 8) {
    std::uint8_t any = 0;
    if ((block_classes(i, any) & wanted) == 0) break;
    seen |= any;
  }
  // The last eight bytes of the input, which may overlap bytes already read, in one test.
  if (i + 8 > size && size >= 8 && i < size) {
    std::uint8_t any = 0;
    if ((block_classes(size - 8, any) & wanted) != 0) {
      seen |= any;
      return size;
    }
  }
  for (; i < size; ++i) {
    const std::uint8_t classes = CLASSES[bytes[i]];
    if ((classes & wanted) == 0) break;
    seen |= classes;
  }
  return i;
}

// The high bit of each byte of `word` that equals `byte`, and no other bit.
constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) {
  constexpr std::uint64_t ONES = 0x0101010101010101ULL;
  constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t zero_where_equal = word ^ (ONES * byte);
  return ~(((zero_where_equal & LOW_BITS) + LOW_BITS) | zero_where_equal | LOW_BITS);
}

// True when a segment of `path` ("/" and segments) at `start` is one to six bytes long and
// starts with "." or "%", as every dot segment does.
bool may_be_dot_segment(std::string_view path, std::size_t start) {
  if (start == 0 || path[start - 1] != '/' || (path[start] != '.' && path[start] != '%')) {
    return false;
  }
  const std::size_t end = std::min(path.find('/', start), path.size());
  return end - start <= 6;
}

// True when some segment of `path` may be a dot segment. Looks for a "." or "%" after a "/"
// eight bytes a turn; paths have dots, in file names, but seldom at the start of a segment.
bool may_hold_dot_segment(std::string_view path) {
  std::size_t start = 1;
  for (; start + 8 <= path.size(); start += 8) {
    std::uint64_t word;
    std::uint64_t before;
    std::memcpy(&word, path.data() + start, 8);
    std::memcpy(&before, path.data() + start - 1, 8);
    const std::uint64_t after_slash =
        bytes_equal(before, '/') & (bytes_equal(word, '.') | bytes_equal(word, '%'));
    if (after_slash == 0) continue;
    for (std::size_t k = start; k < start + 8; ++k) {
      if (may_be_dot_segment(path, k)) return true;
    }
  }
  for (; start < path.size(); ++start) {
    if (may_be_dot_segment(path, start)) return true;
  }
  return false;
}

// The longest special scheme, "https".
constexpr std::size_t MAX_SCHEME_SIZE = 5;

constexpr char to_lower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); }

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
  // Only a domain with a digit can end in a number.
  std::uint8_t host_classes = 0;
  std::size_t pointer = skip_class(input, host_start, HOST, host_classes);
  const std::size_t host_size = pointer - host_start;
  if (host_size == 0) return false;
  if ((host_classes & DIGIT) != 0 && ends_in_a_number(input.substr(host_start, host_size))) {
    return false;
  }

  // The port, without the "the default port is no port" rule yet.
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
    std::uint8_t path_classes = 0;
    pointer = skip_class(input, pointer, PATH, path_classes);
    if ((path_classes & DOT_START) != 0 &&
        may_hold_dot_segment(input.substr(rest_start, pointer - rest_start))) {
      return false;
    }
  }
  std::uint8_t ignored = 0;
  std::size_t query_start = std::string_view::npos;
  if (pointer < size && input[pointer] == '?') {
    query_start = pointer;
    pointer = skip_class(input, pointer + 1, QUERY, ignored);
  }
  std::size_t fragment_start = std::string_view::npos;
  if (pointer < size && input[pointer] == '#') {
    fragment_start = pointer;
    pointer = skip_class(input, pointer + 1, FRAGMENT, ignored);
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
    if ((host_classes & UPPER) != 0) {
      for (std::size_t i = host_start; i < host_end; ++i) out[i] = to_lower(input[i]);
    } else {
      std::memcpy(out + host_start, input.data() + host_start, host_size);
    }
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
