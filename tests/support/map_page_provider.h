#pragma once

// A page provider over an in-memory map, for tests.

#include <map>
#include <string>

#include "window_shell/builtin_pages/page_provider.h"

namespace kelvorin::shell::test {

class MapPageProvider final : public PageProvider {
 public:
  using Files = std::map<std::string, std::string, std::less<>>;
  explicit MapPageProvider(Files files) : m_files(std::move(files)) {}

  std::optional<std::string> get(std::string_view key) const override {
    auto found = m_files.find(key);
    if (found == m_files.end()) return std::nullopt;
    return found->second;
  }

  void iterate(const std::function<void(std::string_view, std::span<const unsigned char>)>& visit)
      const override {
    for (const auto& [key, body] : m_files) {
      visit(key, {reinterpret_cast<const unsigned char*>(body.data()), body.size()});
    }
  }

  std::vector<ScriptHash> script_hashes(std::string_view) const override { return {}; }

 private:
  Files m_files;
};

}  // namespace kelvorin::shell::test
