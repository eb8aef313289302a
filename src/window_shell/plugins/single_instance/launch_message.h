#pragma once

// The wire form of one launch, sent by a later launch to the running instance.
//
//   header (12 bytes): "KVSI", version (u32), body length (u32)
//   body, version 2:   argument count (u32), then per argument its length (u32) and bytes,
//                      then the working directory's length (u32) and bytes, then the
//                      activation token's length (u32, at most MAX_ACTIVATION_TOKEN_BYTES)
//                      and bytes
//   body, version 1:   the same without the activation token
//
// Integers are little-endian. Header and body together never exceed MAX_MESSAGE_BYTES, and
// a body holds at most MAX_LAUNCH_ARGUMENTS arguments.
// Launches are sent as version 2; version 1 is still read, so that a launch of an earlier
// build reaches a running instance of this one. The receiver answers an accepted message
// with the four bytes of LAUNCH_ACK.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "window_shell/plugins/single_instance/launch.h"

namespace kelvorin::shell {

inline constexpr std::size_t MAX_MESSAGE_BYTES = 1024 * 1024;
// A launch's arguments, its program path included. The running instance handles launches
// one at a time, each argument a link to look at and a line in the log: a megabyte of
// short arguments would be tens of thousands of them, and a client that sent such launches
// without end would hold every real launch behind them until it gives up. A launch from a
// desktop carries one link.
inline constexpr std::size_t MAX_LAUNCH_ARGUMENTS = 64;
inline constexpr std::size_t MESSAGE_HEADER_BYTES = 12;
inline constexpr std::uint32_t MESSAGE_VERSION = 2;
inline constexpr std::uint32_t OLDEST_MESSAGE_VERSION = 1;
inline constexpr std::string_view MESSAGE_MAGIC = "KVSI";
inline constexpr std::string_view LAUNCH_ACK = "KVOK";

enum class LaunchMessageError {
  TooLarge,          // the whole message would exceed MAX_MESSAGE_BYTES
  BadMagic,          // the header does not start with MESSAGE_MAGIC
  BadVersion,        // a version this build does not read
  Truncated,         // a length points past the end of the body
  Trailing,          // bytes are left over after the last field
  TokenTooLarge,     // the activation token exceeds MAX_ACTIVATION_TOKEN_BYTES
  TooManyArguments,  // more than MAX_LAUNCH_ARGUMENTS arguments
};

struct MessageHeader {
  std::uint32_t version = MESSAGE_VERSION;
  std::uint32_t body_length = 0;

  friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

// The whole message for `launch` in the current version, or TooLarge, TokenTooLarge or
// TooManyArguments.
std::expected<std::string, LaunchMessageError> encode_launch(const Launch& launch);

// Reads a header of exactly MESSAGE_HEADER_BYTES: a version this build reads and the body
// length it announces.
std::expected<MessageHeader, LaunchMessageError> decode_header(std::string_view header);

// Reads a body of the given version (one that decode_header accepted). Texts that are not
// valid UTF-8 come back repaired (see url::utf8_repaired): the receiver does this, because it
// cannot rely on what any sender did.
std::expected<Launch, LaunchMessageError> decode_body(std::string_view body,
                                                      std::uint32_t version = MESSAGE_VERSION);

}  // namespace kelvorin::shell
