#pragma once

// The built-in page table: the files of static/, each stored as one brotli stream behind a
// perfect hash over their keys, served to the window shell as its provider of built-in
// files. The record only refers to constant data; every get decodes its file afresh.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definition/definition_data.h"
#include "window_shell/builtin_pages/page_provider.h"

namespace kelvorin::definition {

class PageTable final : public shell::PageProvider {
 public:
  // Refers to the given tables, which must outlive the record (generated data does).
  PageTable(const PerfectHashTable<data::PageEntry>& pages, data::Texts page_wide_script_hashes,
            const PerfectHashTable<data::PageScriptHashes>& per_page_script_hashes);

  // The decoded file under exactly `key`, or nothing when the key is absent or its stream
  // does not decode. One hash, one key comparison, one decode; safe from any thread.
  std::optional<std::string> get(std::string_view key) const override;

  // Every entry's key and stored (still compressed) bytes, in slot order.
  void iterate(
      const std::function<void(std::string_view key, std::span<const unsigned char> stored)>& visit)
      const override;

  // The page-wide script hashes (kind script), then those listed for `page_key`.
  std::vector<shell::ScriptHash> script_hashes(std::string_view page_key) const override;

 private:
  PerfectHashTable<data::PageEntry> m_pages;
  data::Texts m_page_wide_script_hashes;
  PerfectHashTable<data::PageScriptHashes> m_per_page_script_hashes;
};

// The table over the files generated from static/ when the program was built.
PageTable make_page_table();

}  // namespace kelvorin::definition
