#pragma once

// The source of the built-in files that the window shell serves to web views under its
// own URL scheme. Implementations are read-only and safe to call from any thread.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::shell {

enum class ScriptHashKind { Script, Style };

struct ScriptHash {
  ScriptHashKind kind;
  std::string value;  // e.g. 'sha256-...' including the single quotes
};

class PageProvider {
 public:
  virtual ~PageProvider() = default;

  // The decoded bytes of the file stored under exactly `key` ("/splash.html"), or nothing
  // when no entry has that key or its data does not decode. Keys compare as bytes.
  virtual std::optional<std::string> get(std::string_view key) const = 0;

  // Calls `visit` with every entry's key and stored (still encoded) bytes.
  virtual void iterate(
      const std::function<void(std::string_view key, std::span<const unsigned char> stored)>& visit)
      const = 0;

  // The page-wide script hashes followed by those listed for `page_key`.
  virtual std::vector<ScriptHash> script_hashes(std::string_view page_key) const = 0;
};

}  // namespace kelvorin::shell
