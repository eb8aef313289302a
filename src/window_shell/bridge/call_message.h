#pragma once

// The text that crosses the bridge: a page's call {id, command, args} and the shell's
// answer {id, ok, value | error}. Calls come from pages, so decoding treats every byte as
// hostile: it bounds size and nesting before it builds anything.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::shell::bridge {

// Arguments may take up to 1 MiB of JSON text; the whole message a little more, for the
// id and the command around them.
inline constexpr std::size_t MAX_ARGS_BYTES = std::size_t{1} << 20;
inline constexpr std::size_t MAX_MESSAGE_BYTES = MAX_ARGS_BYTES + 4096;
// Deep enough for any page's arguments, shallow enough that the recursive parts of the
// JSON library (dump, compare, copy) stay far from the end of the stack.
inline constexpr std::size_t MAX_NESTING = 128;
inline constexpr std::size_t MAX_ID_BYTES = 128;
inline constexpr std::size_t MAX_COMMAND_BYTES = 256;

struct CallMessage {
  // A number or a string, echoed in the answer so that the page can match it.
  nlohmann::json id;
  std::string command;
  // An object, an array or null (absent arguments are null).
  nlohmann::json args;
};

struct MalformedCall {
  // What was wrong, for the page's rejected promise.
  std::string reason;
  // The call's id when it could be read, so that the rejection reaches its caller; null
  // otherwise.
  nlohmann::json id;
};

// The refusal of a call whose text takes more than MAX_MESSAGE_BYTES, which carries no id:
// such a text is not read. Pure; any thread.
MalformedCall oversized_call();

// Reads a call. Fails (never throws) for: text that is too long, too deeply nested or not
// JSON, or that holds a NUL byte or anything but blanks after its value; a value that is not an
// object; a missing or ill-typed id or command; arguments that are not an object, an array or null,
// or that take more than MAX_ARGS_BYTES. Pure; any thread.
std::expected<CallMessage, MalformedCall> decode_call(std::string_view text);

// Rewrites each escape of a lone surrogate in `text` ("\ud83d" not followed by the escape
// of a low surrogate, or a low one without a high one before it) as "\ufffd", in place
// and at the same length. JSON.stringify writes a string cut inside a surrogate pair so, and
// the JSON library refuses such text as a whole, whereas the same character unescaped
// reaches the shell as U+FFFD already: both read alike from here on. Backslashes inside
// strings only begin escapes where they are not themselves escaped. Pure; any thread.
void replace_lone_surrogate_escapes(std::string& text);

// The text of the member `name` of the object that the JSON text `object` holds, as it is
// written there, without the blanks around it; the last one when the name repeats, which is
// the one the parser keeps. Nothing when `object` holds no object or the object has no such
// member. Made for text that decode_call has accepted, or a value within it: on other text
// it reads nothing outside `object` and returns what it finds. Pure; any thread.
std::optional<std::string_view> member_text(std::string_view object, std::string_view name);

// The answer text for the call `id`: {"id":…,"ok":true,"value":…} or
// {"id":…,"ok":false,"error":"…"}. Text that is not valid UTF-8 is replaced, never
// thrown about. Pure; any thread.
std::string encode_answer(const nlohmann::json& id,
                          const std::expected<nlohmann::json, std::string>& result);

// JSON text as pages read it: ASCII only, invalid UTF-8 replaced. Pure; any thread.
std::string to_page_json(const nlohmann::json& value);

}  // namespace kelvorin::shell::bridge
