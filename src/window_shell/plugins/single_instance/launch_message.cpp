/*
 * Turns a Launch into its wire bytes and back. Decoding has two steps: decode_header checks the
 * fixed header so the receiver knows how many body bytes to wait for, and decode_body parses those
 * bytes through a BodyReader that bounds every read. The size, argument and token limits are
 * checked on both sides, so a sender cannot build a message the receiver would refuse.
 */
#include "window_shell/plugins/single_instance/launch_message.h"

#include <optional>

#include "url/utf8.h"

namespace kelvorin::shell {
namespace {

// Little-endian: 0x01020304 appends the bytes 04 03 02 01.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t get_u32(std::string_view in) {
  std::uint32_t value = 0;
  // Callers guarantee at least four bytes: BodyReader checks first, and decode_header slices a
  // 12-byte header.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[i]);
  return value;
}

bool readable_version(std::uint32_t version) {
  return version >= OLDEST_MESSAGE_VERSION && version <= MESSAGE_VERSION;
}

// Consumes reads from the front of a body; every read is checked against what is left.
class BodyReader {
 public:
  explicit BodyReader(std::string_view body) : m_rest(body) {}

  std::optional<std::uint32_t> u32() {
    if (m_rest.size() < 4) return std::nullopt;
    auto value = get_u32(m_rest);
    m_rest.remove_prefix(4);
    return value;
  }

  // Lets a length be judged before text() consumes it and copies its bytes.
  std::optional<std::uint32_t> peek_u32() const {
    if (m_rest.size() < 4) return std::nullopt;
    return get_u32(m_rest);
  }

  std::optional<std::string> text() {
    auto length = u32();
    // Compared against what is left after the length itself, so a length pointing past the end
    // yields nullopt; a length of 0 yields an empty text.
    if (!length || *length > m_rest.size()) return std::nullopt;
    auto bytes = m_rest.substr(0, *length);
    m_rest.remove_prefix(*length);
    // The repaired text may differ in length from the raw bytes.
    return url::utf8_repaired(bytes);
  }

  std::size_t left() const { return m_rest.size(); }

 private:
  std::string_view m_rest;
};

}  // namespace

std::expected<std::string, LaunchMessageError> encode_launch(const Launch& launch) {
  if (launch.activation_token.size() > MAX_ACTIVATION_TOKEN_BYTES) {
    return std::unexpected(LaunchMessageError::TokenTooLarge);
  }
  if (launch.args.size() > MAX_LAUNCH_ARGUMENTS) {
    return std::unexpected(LaunchMessageError::TooManyArguments);
  }
  // The header, the argument count, the cwd length plus its bytes, and the token length plus its
  // bytes. For args {"app","x"}, cwd "/h" and no token that is 12+4+4+2+4 plus 7+5, or 38 in all,
  // with a body length of 26.
  std::size_t size =
      MESSAGE_HEADER_BYTES + 4 + 4 + launch.cwd.size() + 4 + launch.activation_token.size();
  for (const auto& arg : launch.args) size += 4 + arg.size();
  // Checked before reserving; below a megabyte every u32 cast below is exact.
  if (size > MAX_MESSAGE_BYTES) return std::unexpected(LaunchMessageError::TooLarge);

  std::string out;
  out.reserve(size);
  out += MESSAGE_MAGIC;
  put_u32(out, MESSAGE_VERSION);
  put_u32(out, static_cast<std::uint32_t>(size - MESSAGE_HEADER_BYTES));
  put_u32(out, static_cast<std::uint32_t>(launch.args.size()));
  for (const auto& arg : launch.args) {
    put_u32(out, static_cast<std::uint32_t>(arg.size()));
    out += arg;
  }
  put_u32(out, static_cast<std::uint32_t>(launch.cwd.size()));
  out += launch.cwd;
  put_u32(out, static_cast<std::uint32_t>(launch.activation_token.size()));
  out += launch.activation_token;
  return out;
}

std::expected<MessageHeader, LaunchMessageError> decode_header(std::string_view header) {
  if (header.size() != MESSAGE_HEADER_BYTES) return std::unexpected(LaunchMessageError::Truncated);
  if (header.substr(0, 4) != MESSAGE_MAGIC) return std::unexpected(LaunchMessageError::BadMagic);
  // The version is in bytes 4–7 and the body length in bytes 8–11.
  const MessageHeader read{get_u32(header.substr(4)), get_u32(header.substr(8))};
  if (!readable_version(read.version)) {
    return std::unexpected(LaunchMessageError::BadVersion);
  }
  // Written as a subtraction, so no sum can overflow; the largest body allowed is 1048564 bytes.
  if (read.body_length > MAX_MESSAGE_BYTES - MESSAGE_HEADER_BYTES) {
    return std::unexpected(LaunchMessageError::TooLarge);
  }
  return read;
}

std::expected<Launch, LaunchMessageError> decode_body(std::string_view body,
                                                      std::uint32_t version) {
  if (!readable_version(version)) {
    return std::unexpected(LaunchMessageError::BadVersion);
  }
  if (body.size() > MAX_MESSAGE_BYTES - MESSAGE_HEADER_BYTES) {
    return std::unexpected(LaunchMessageError::TooLarge);
  }
  BodyReader reader(body);
  auto count = reader.u32();
  // Every argument takes at least its four length bytes, so a larger count is a lie; it
  // is refused before anything is reserved for it.
  if (!count || *count > reader.left() / 4) return std::unexpected(LaunchMessageError::Truncated);
  if (*count > MAX_LAUNCH_ARGUMENTS) return std::unexpected(LaunchMessageError::TooManyArguments);

  Launch launch;
  launch.args.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto arg = reader.text();
    if (!arg) return std::unexpected(LaunchMessageError::Truncated);
    launch.args.push_back(std::move(*arg));
  }
  auto cwd = reader.text();
  if (!cwd) return std::unexpected(LaunchMessageError::Truncated);
  launch.cwd = std::move(*cwd);
  // A version 1 body ends after the cwd, so its token stays empty.
  if (version >= 2) {
    // Checked before it is read, so that no long token is ever copied.
    auto token_length = reader.peek_u32();
    // A missing length falls through to text(), which reports Truncated.
    if (token_length && *token_length > MAX_ACTIVATION_TOKEN_BYTES) {
      return std::unexpected(LaunchMessageError::TokenTooLarge);
    }
    auto token = reader.text();
    if (!token) return std::unexpected(LaunchMessageError::Truncated);
    launch.activation_token = std::move(*token);
  }
  // Leftover bytes make the whole message fail, even when every field has read.
  if (reader.left() != 0) return std::unexpected(LaunchMessageError::Trailing);
  return launch;
}

}  // namespace kelvorin::shell
