// The single-instance message reader on any bytes, in every version it reads, as a later
// launch (or any process of the same user) could send them: it never reads out of bounds
// or reserves what the message does not hold, what it accepts is valid UTF-8, and an accepted
// launch encodes to a message that reads back to the same launch. When the bytes were valid UTF-8
// to begin with, that message is the very body that was read.
//
// The input is a whole message: the header, then the body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "url/utf8.h"
#include "window_shell/plugins/single_instance/launch_message.h"

namespace {

using kelvorin::fuzz::check;
using kelvorin::fuzz::printable;
using namespace kelvorin::shell;

bool is_valid_utf8(std::string_view text) {
  return kelvorin::url::valid_utf8_prefix(text) == text.size();
}

std::uint32_t read_u32(std::string_view& rest) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(rest[i]);
  rest.remove_prefix(4);
  return value;
}

// Whether every text of a body that decode_body accepted was valid UTF-8 as sent, read
// here on its own rather than through the reader under test: the arguments, the working
// directory and, from version 2 on, the activation token.
bool texts_were_valid(std::string_view rest, std::uint32_t version) {
  const std::uint64_t texts = std::uint64_t{read_u32(rest)} + (version >= 2 ? 2 : 1);
  for (std::uint64_t i = 0; i < texts; ++i) {
    const std::uint32_t length = read_u32(rest);
    if (!is_valid_utf8(rest.substr(0, length))) return false;
    rest.remove_prefix(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message = kelvorin::fuzz::as_text(data, size);
  const std::string_view header = message.substr(0, MESSAGE_HEADER_BYTES);
  const std::string_view body = message.substr(header.size());

  // The body is read in the header's version, or in the current one when the header is
  // refused, so that the body reader meets every input either way.
  std::uint32_t version = MESSAGE_VERSION;
  if (const auto read = decode_header(header)) {
    check(read->body_length <= MAX_MESSAGE_BYTES - MESSAGE_HEADER_BYTES,
          "an announced body fits the limit");
    version = read->version;
  }

  const auto launch = decode_body(body, version);
  if (!launch) return 0;
  for (const std::string& arg : launch->args) {
    check(is_valid_utf8(arg), "accepted arguments are UTF-8", printable(arg));
  }
  check(is_valid_utf8(launch->cwd), "an accepted working directory is UTF-8",
        printable(launch->cwd));
  check(is_valid_utf8(launch->activation_token), "an accepted token is UTF-8",
        printable(launch->activation_token));
  const bool unchanged = texts_were_valid(body, version);

  const auto encoded = encode_launch(*launch);
  if (!encoded) {
    // Repair can lengthen a text (one byte becomes three), so only a repaired body may
    // outgrow the limit.
    check(!unchanged, "a body that was read encodes again", printable(body.substr(0, 64)));
    return 0;
  }
  const auto announced = decode_header(std::string_view(*encoded).substr(0, MESSAGE_HEADER_BYTES));
  check(announced && announced->version == MESSAGE_VERSION &&
            announced->body_length == encoded->size() - MESSAGE_HEADER_BYTES,
        "the header announces the body in the current version");
  const std::string_view encoded_body = std::string_view(*encoded).substr(MESSAGE_HEADER_BYTES);
  const auto again = decode_body(encoded_body);
  check(again && *again == *launch, "an encoded launch reads back to itself", printable(body));
  // A body of an earlier version gains the (empty) token when it is encoded again.
  if (unchanged && version == MESSAGE_VERSION) {
    check(encoded_body == body, "a valid body encodes to itself", printable(body));
  }
  return 0;
}
