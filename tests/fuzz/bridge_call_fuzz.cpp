// The bridge's call decoding on any text, as a page can post it: it never throws, reads
// out of bounds, hits undefined behaviour or runs out of stack; it refuses text that holds
// a NUL byte, begins with a byte-order mark or has more than blanks after the call; an
// accepted call has the shape the decoder promises and writes back to a call that decodes
// the same; the text of its arguments, and of a payload in them, as the call writes it, reads
// back to them; and every answer built from it is ASCII JSON that reads back to the same
// values.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "window_shell/bridge/call_message.h"

namespace {

using kelvorin::fuzz::check;
using kelvorin::fuzz::printable;
using namespace kelvorin::shell::bridge;

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The answer as the page reads it, or discarded.
nlohmann::json read_answer(const std::string& answer) {
  check(is_ascii(answer), "an answer is ASCII", printable(answer));
  return nlohmann::json::parse(answer, nullptr, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kelvorin::fuzz::as_text(data, size);
  const auto call = decode_call(text);
  // On any text, it reads nothing outside the text.
  (void)member_text(text, "args");
  if (text.find('\0') != std::string_view::npos) {
    check(!call, "a call that holds a NUL byte is refused", printable(text));
  }
  if (text.starts_with("\xEF\xBB\xBF")) {
    check(!call, "a call that begins with a byte-order mark is refused", printable(text));
  }
  if (!call) {
    const nlohmann::json& id = call.error().id;
    check(id.is_null() || id.is_number_integer() || id.is_string(),
          "a refused call's id is null, an integer or a string", printable(text));
    // The refusal goes back to the page with whatever the text held.
    const auto refusal = read_answer(encode_answer(id, std::unexpected(call.error().reason)));
    check(refusal.is_object() && refusal.at("id") == id, "a refusal reads back with its id",
          printable(text));
    const auto raw = read_answer(encode_answer(id, std::unexpected(std::string(text))));
    check(raw.is_object(), "any error text makes an answer", printable(text));
    return 0;
  }

  check(call->id.is_number_integer() ||
            (call->id.is_string() && !call->id.get<std::string>().empty() &&
             call->id.get<std::string>().size() <= MAX_ID_BYTES),
        "an accepted id is an integer or a short string", printable(text));
  check(!call->command.empty() && call->command.size() <= MAX_COMMAND_BYTES,
        "an accepted command is a name", printable(text));
  check(call->args.is_object() || call->args.is_array() || call->args.is_null(),
        "accepted arguments are an object, an array or null", printable(text));

  // Nothing may follow the call's JSON text: not a NUL and what a reader stopping there
  // would drop, not a second value.
  for (const std::string_view tail : {std::string_view("\0x", 2), std::string_view("x"),
                                      std::string_view("{}"), std::string_view("0")}) {
    check(!decode_call(std::string(text) + std::string(tail)),
          "a call followed by more than blanks is refused", printable(text));
  }
  check(!decode_call("\xEF\xBB\xBF" + std::string(text)),
        "a call after a byte-order mark is refused", printable(text));

  // The text of the arguments, and of the payload in them, as the call writes them, read
  // back to the values the decoder found.
  const auto args_text = member_text(text, "args");
  check(args_text ? nlohmann::json::parse(*args_text, nullptr, false) == call->args
                  : call->args.is_null(),
        "the arguments' text reads back to the arguments", printable(text));
  if (args_text && call->args.contains("payload")) {
    const auto payload = member_text(*args_text, "payload");
    check(payload && nlohmann::json::parse(*payload, nullptr, false) == call->args["payload"],
          "the payload's text reads back to the payload", printable(text));
  }

  const nlohmann::json rewritten = {
      {"id", call->id}, {"command", call->command}, {"args", call->args}};
  const auto again = decode_call(to_page_json(rewritten));
  check(again && again->id == call->id && again->command == call->command &&
            again->args == call->args,
        "an accepted call writes back to a call that decodes the same", printable(text));

  const auto answer = read_answer(encode_answer(call->id, call->args));
  check(answer.is_object() && answer.at("id") == call->id && answer.at("ok") == true &&
            answer.at("value") == call->args,
        "an answer reads back to its id and value", printable(text));
  return 0;
}
