#include "window_shell/bridge/call_message.h"

namespace kelvorin::shell::bridge {
namespace {

// The deepest nesting of arrays and objects in `text`, or more than `limit` as soon as it
// is exceeded. Brackets inside strings do not count. The text need not be valid JSON: the
// parser judges that afterwards.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::unexpected<MalformedCall> malformed(std::string reason, nlohmann::json id = nullptr) {
  return std::unexpected(MalformedCall{"malformed call: " + std::move(reason), std::move(id)});
}

bool is_valid_id(const nlohmann::json& id) {
  if (id.is_number_integer()) return true;
  return id.is_string() && !id.get_ref<const std::string&>().empty() &&
         id.get_ref<const std::string&>().size() <= MAX_ID_BYTES;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// Where the string that opens with the quote at `at` ends (past its closing quote). A
// payload is mostly long strings: the search goes from quote to quote, and a quote after
// an odd number of backslashes is part of the string.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t quote = text.find('"', at + 1); quote != std::string_view::npos;
       quote = text.find('"', quote + 1)) {
    std::size_t backslashes = 0;
    while (text[quote - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
  }
  return text.size();
}

// Where the value that begins at `at` ends.
std::size_t value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at;
  if (text[at] == '"') return string_end(text, at);
  if (text[at] == '{' || text[at] == '[') {
    std::size_t depth = 0;
    while (at < text.size()) {
      switch (text[at]) {
        case '"':
          at = string_end(text, at);
          continue;
        case '{':
        case '[':
          ++depth;
          break;
        case '}':
        case ']':
          if (--depth == 0) return at + 1;
          break;
        default:
          break;
      }
      ++at;
    }
    return at;
  }
  while (at < text.size() && !is_blank(text[at]) && text[at] != ',' && text[at] != '}' &&
         text[at] != ']') {
    ++at;
  }
  return at;
}

// Whether the JSON string `quoted`, quotes included, stands for `name`.
bool names(std::string_view quoted, std::string_view name) {
  if (quoted.size() < 2 || !quoted.ends_with('"')) return false;
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner == name;
  const auto decoded = nlohmann::json::parse(quoted, nullptr, /*allow_exceptions=*/false);
  return decoded.is_string() && decoded.get_ref<const std::string&>() == name;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the "\uXXXX" escape at `at`, or -1 when there is none there.
long escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void replace_lone_surrogate_escapes(std::string& text) {
  // Most calls hold no such escape: one search and nothing more.
  if (text.find("\\u") == std::string::npos) return;
  constexpr std::string_view REPLACEMENT = "\\ufffd";
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    const long unit = escaped_unit(text, at);
    if (unit < 0) {
      ++at;  // a two-character escape: the next character is not a string's end
      continue;
    }
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, at + 6))) {
      at += 11;  // a pair: both escapes stay
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) text.replace(at, 6, REPLACEMENT);
    at += 5;
  }
}

MalformedCall oversized_call() { return malformed("the call is larger than 1 MiB").error(); }

std::expected<CallMessage, MalformedCall> decode_call(std::string_view text) {
  if (text.size() > MAX_MESSAGE_BYTES) return std::unexpected(oversized_call());
  // JSON text never holds a raw NUL; a reader that stopped there would run a prefix.
  if (text.find('\0') != std::string_view::npos) return malformed("the call holds a NUL byte");
  // The JSON library skips a leading byte-order mark, which JSON text between programs
  // must not hold (RFC 8259, section 8.1): it is a byte outside the value like any other.
  if (text.starts_with(UTF8_BYTE_ORDER_MARK)) return malformed("the call is not JSON");
  if (nesting_depth(text, MAX_NESTING) > MAX_NESTING)
    return malformed("the call is nested too deeply");

  // Strict: blanks may follow the value, nothing else.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return malformed("the call is not JSON");
  if (!value.is_object()) return malformed("the call is not an object");

  const auto id = value.find("id");
  if (id == value.end()) return malformed("the call has no id");
  if (!is_valid_id(*id)) return malformed("the call's id is neither an integer nor a short string");

  const auto command = value.find("command");
  if (command == value.end()) return malformed("the call has no command", *id);
  if (!command->is_string() || command->get_ref<const std::string&>().empty() ||
      command->get_ref<const std::string&>().size() > MAX_COMMAND_BYTES) {
    return malformed("the call's command is not a command name", *id);
  }

  nlohmann::json args = nullptr;
  if (const auto found = value.find("args"); found != value.end()) {
    if (!found->is_object() && !found->is_array() && !found->is_null()) {
      return malformed("the call's arguments are not an object", *id);
    }
    // Only a message past 1 MiB can hold arguments past 1 MiB; measure only those.
    if (text.size() > MAX_ARGS_BYTES && found->dump().size() > MAX_ARGS_BYTES) {
      return malformed("the call's arguments are larger than 1 MiB", *id);
    }
    args = std::move(*found);
  }
  return CallMessage{std::move(*id), std::move(command->get_ref<std::string&>()), std::move(args)};
}

std::optional<std::string_view> member_text(std::string_view object, std::string_view name) {
  std::size_t at = skip_blanks(object, 0);
  if (at >= object.size() || object[at] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  at = skip_blanks(object, at + 1);
  while (at < object.size() && object[at] == '"') {
    const std::size_t key_end = string_end(object, at);
    const std::string_view key = object.substr(at, key_end - at);
    at = skip_blanks(object, key_end);
    if (at >= object.size() || object[at] != ':') break;
    at = skip_blanks(object, at + 1);
    const std::size_t end = value_end(object, at);
    if (names(key, name)) found = object.substr(at, end - at);
    at = skip_blanks(object, end);
    if (at >= object.size() || object[at] != ',') break;
    at = skip_blanks(object, at + 1);
  }
  return found;
}

std::string encode_answer(const nlohmann::json& id,
                          const std::expected<nlohmann::json, std::string>& result) {
  nlohmann::json answer = {{"id", id}, {"ok", result.has_value()}};
  if (result) {
    answer["value"] = *result;
  } else {
    answer["error"] = result.error();
  }
  return to_page_json(answer);
}

std::string to_page_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

}  // namespace kelvorin::shell::bridge
