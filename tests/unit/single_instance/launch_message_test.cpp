/*
 * Tests the launch message format. encode_launch turns a Launch (arguments, working directory,
 * activation token) into a header and a body. decode_header checks a header alone, and decode_body
 * reads a body as the header's version says. The helpers u32, header and text build wire bytes by
 * hand, so the tests pin the layout: magic, version and body length, then an argument count,
 * length-prefixed arguments, the working directory and the token. Version 1 bodies carry no token.
 * Parameterised tables pair malformed bytes with the exact LaunchMessageError each reader must
 * return.
 */
#include "window_shell/plugins/single_instance/launch_message.h"

#include <gtest/gtest.h>

namespace kelvorin::shell {
namespace {

std::string u32(std::uint32_t value) {
  std::string out;
  // Little-endian, lowest byte first: 5 becomes 05 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}

// With the defaults it is a valid header; the overrides build bad magic or versions.
std::string header(std::uint32_t body_length, std::string_view magic = MESSAGE_MAGIC,
                   std::uint32_t version = MESSAGE_VERSION) {
  return std::string(magic) + u32(version) + u32(body_length);
}

std::string text(std::string_view bytes) {
  // A text on the wire: its byte length as u32, then the bytes, with no terminator.
  return u32(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes);
}

// The launch read back from the whole message `message`.
std::expected<Launch, LaunchMessageError> read_back(std::string_view message) {
  // Splits at the fixed header size, checks that the announced length equals the bytes after it,
  // then decodes the body with the header's version.
  auto read = decode_header(message.substr(0, MESSAGE_HEADER_BYTES));
  if (!read) return std::unexpected(read.error());
  EXPECT_EQ(read->body_length, message.size() - MESSAGE_HEADER_BYTES);
  return decode_body(message.substr(MESSAGE_HEADER_BYTES), read->version);
}

TEST(LaunchMessage, RoundTripsArgumentsWorkingDirectoryAndActivationToken) {
  for (const Launch& launch : {
           // Covers an empty argument, a blank and a line feed inside one, a default Launch with
           // everything empty, and a token at its exact limit.
           Launch{{"/usr/bin/kelvorin", "", "kelvorin://auth/callback?code=1", "a b\nc"},
                  "/home/someone/folder with space",
                  "sway/kelvorin/4_TIME1234"},
           Launch{},
           Launch{{"a"}, "/", std::string(MAX_ACTIVATION_TOKEN_BYTES, 't')},
       }) {
    auto message = encode_launch(launch);
    ASSERT_TRUE(message);
    EXPECT_EQ(read_back(*message), launch);
  }
}

TEST(LaunchMessage, EncodesUpToTheLimitsAndNoFurther) {
  // Header, count, one argument's length, the working directory's and the token's length.
  std::size_t overhead = MESSAGE_HEADER_BYTES + 4 + 4 + 4 + 4;
  // One argument sized so that the encoded message is exactly MAX_MESSAGE_BYTES with an empty
  // directory and token.
  Launch fits{{std::string(MAX_MESSAGE_BYTES - overhead, 'a')}, ""};
  auto message = encode_launch(fits);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->size(), MAX_MESSAGE_BYTES);
  EXPECT_EQ(read_back(*message), fits);

  // The one-byte directory "/" pushes the same launch one byte over the limit.
  Launch too_large{{std::string(MAX_MESSAGE_BYTES - overhead, 'a')}, "/"};
  EXPECT_EQ(encode_launch(too_large).error(), LaunchMessageError::TooLarge);
  // One byte over the token limit is its own error, with the message far below the size limit.
  Launch long_token{{"a"}, "/", std::string(MAX_ACTIVATION_TOKEN_BYTES + 1, 't')};
  EXPECT_EQ(encode_launch(long_token).error(), LaunchMessageError::TokenTooLarge);

  // As many arguments as a launch may carry, and one more: few bytes, many links.
  Launch most{std::vector<std::string>(MAX_LAUNCH_ARGUMENTS, "kelvorin://a"), "/"};
  message = encode_launch(most);
  ASSERT_TRUE(message);
  EXPECT_EQ(read_back(*message), most);
  Launch too_many = most;
  too_many.args.emplace_back("kelvorin://a");
  EXPECT_EQ(encode_launch(too_many).error(), LaunchMessageError::TooManyArguments);
}

// The body of a launch of `count` arguments of "k", as any client of the socket may send it.
std::string body_of_arguments(std::size_t count) {
  // Each "k" costs five bytes: four of length and one of text. The directory "/" and an empty
  // token close a current-version body.
  std::string body = u32(static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) body += text("k");
  return body + text("/") + text("");
}

// A launch of an earlier build, which sends no token, still arrives.
TEST(LaunchMessage, ReadsTheFirstVersionWithoutAToken) {
  // Body of two arguments and a directory, with no token, decoded as version 1.
  const std::string body = u32(2) + text("kelvorin") + text("kelvorin://x") + text("/home");
  auto read = decode_header(header(static_cast<std::uint32_t>(body.size()), MESSAGE_MAGIC, 1));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->version, 1u);
  EXPECT_EQ(decode_body(body, read->version), (Launch{{"kelvorin", "kelvorin://x"}, "/home"}));
}

TEST(LaunchMessage, RepairsInvalidUtf8InArgumentsAndWorkingDirectory) {
  // Bytes that are not UTF-8 become U+FFFD (EF BF BD), including a lead byte cut off at the end of
  // the text; valid bytes around them stay.
  std::string body = u32(2) + text("kelvorin") + text("a\xFFz") + text("/tmp/\xC3") + text("");
  auto launch = decode_body(body);
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->args, (std::vector<std::string>{"kelvorin", "a\xEF\xBF\xBDz"}));
  EXPECT_EQ(launch->cwd, "/tmp/\xEF\xBF\xBD");
}

// Hostile bytes for one reader, and the error they must give.
struct MessageCase {
  const char* name;
  std::string bytes;
  LaunchMessageError error;
  // Read only by the body table; header cases carry their version in the bytes.
  std::uint32_t version = MESSAGE_VERSION;  // of a body
};

void PrintTo(const MessageCase& value, std::ostream* out) { *out << value.name; }

class BadHeader : public ::testing::TestWithParam<MessageCase> {};

TEST_P(BadHeader, IsRefused) {
  // Both error checks need a failed decode; a success would make error() undefined.
  EXPECT_EQ(decode_header(GetParam().bytes).error(), GetParam().error);
}

// A header must be exactly its fixed size, so one byte short and one byte long are both Truncated.
// Versions 0 and 3 are refused, and a body length may reach MAX_MESSAGE_BYTES minus the header but
// not one more.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadHeader,
    ::testing::Values(
        MessageCase{"short", header(8).substr(0, 11), LaunchMessageError::Truncated},
        MessageCase{"long", header(8) + "x", LaunchMessageError::Truncated},
        MessageCase{"wrong_magic", header(8, "KVSX"), LaunchMessageError::BadMagic},
        MessageCase{"http_request", "GET / HTTP/1", LaunchMessageError::BadMagic},
        MessageCase{"version_zero", header(8, MESSAGE_MAGIC, 0), LaunchMessageError::BadVersion},
        MessageCase{"version_three", header(8, MESSAGE_MAGIC, 3), LaunchMessageError::BadVersion},
        MessageCase{
            "one_byte_over_limit",
            header(static_cast<std::uint32_t>(MAX_MESSAGE_BYTES - MESSAGE_HEADER_BYTES + 1)),
            LaunchMessageError::TooLarge},
        MessageCase{"largest_length", header(0xFFFFFFFF), LaunchMessageError::TooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

class BadBody : public ::testing::TestWithParam<MessageCase> {};

TEST_P(BadBody, IsRefused) {
  EXPECT_EQ(decode_body(GetParam().bytes, GetParam().version).error(), GetParam().error);
}

// Length field of a token one byte over its limit.
const std::string TOKEN_LENGTH_OVER_LIMIT = u32(MAX_ACTIVATION_TOKEN_BYTES + 1);

// Every length and count is checked against the bytes that remain. A count of 0xFFFFFFFF over a
// short body is Truncated, while a body that really holds too many arguments is TooManyArguments.
// A token length over the limit is refused even with no token bytes after it. Any byte after the
// last field is Trailing, including a token after a version 1 body.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBody,
    ::testing::Values(
        MessageCase{"empty", "", LaunchMessageError::Truncated},
        MessageCase{"count_only", u32(0), LaunchMessageError::Truncated},
        MessageCase{"count_larger_than_body", u32(0xFFFFFFFF) + text("") + text("") + text(""),
                    LaunchMessageError::Truncated},
        MessageCase{"argument_past_end", u32(1) + u32(100) + "abc", LaunchMessageError::Truncated},
        MessageCase{"argument_length_cut", u32(1) + std::string("\x01\x00", 2),
                    LaunchMessageError::Truncated},
        MessageCase{"missing_working_directory", u32(1) + text("a"), LaunchMessageError::Truncated},
        MessageCase{"working_directory_past_end", u32(0) + u32(5) + "/tmp",
                    LaunchMessageError::Truncated},
        MessageCase{"missing_token", u32(0) + text("/"), LaunchMessageError::Truncated},
        MessageCase{"token_past_end", u32(0) + text("/") + u32(9) + "tok",
                    LaunchMessageError::Truncated},
        MessageCase{"token_over_limit",
                    u32(0) + text("/") + TOKEN_LENGTH_OVER_LIMIT +
                        std::string(MAX_ACTIVATION_TOKEN_BYTES + 1, 't'),
                    LaunchMessageError::TokenTooLarge},
        MessageCase{"token_length_over_limit_only", u32(0) + text("/") + TOKEN_LENGTH_OVER_LIMIT,
                    LaunchMessageError::TokenTooLarge},
        MessageCase{"one_byte_left_over", u32(0) + text("/") + text("") + "x",
                    LaunchMessageError::Trailing},
        MessageCase{"second_message_appended",
                    u32(0) + text("/") + text("") + u32(0) + text("/") + text(""),
                    LaunchMessageError::Trailing},
        MessageCase{"token_after_a_first_version_body", u32(0) + text("/") + text("tok"),
                    LaunchMessageError::Trailing, 1},
        MessageCase{"unknown_version", u32(0) + text("/") + text(""),
                    LaunchMessageError::BadVersion, 3},
        MessageCase{"over_limit", std::string(MAX_MESSAGE_BYTES, '\0'),
                    LaunchMessageError::TooLarge},
        MessageCase{"one_argument_too_many", body_of_arguments(MAX_LAUNCH_ARGUMENTS + 1),
                    LaunchMessageError::TooManyArguments},
        // What fits a megabyte: tens of thousands of short links in one launch.
        MessageCase{"a_megabyte_of_arguments",
                    body_of_arguments((MAX_MESSAGE_BYTES - MESSAGE_HEADER_BYTES - 20) / 5),
                    LaunchMessageError::TooManyArguments}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin::shell
