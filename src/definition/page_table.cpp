/*
 * Serves the built-in files from generated constant tables. get finds a key through the perfect
 * hash and brotli-decodes that file into a new string on each call. iterate hands out the bytes
 * still compressed, and script_hashes joins the page-wide hashes with any listed for one page. The
 * record holds only views of the generated data, and each decode uses its own decoder state.
 */
#include "definition/page_table.h"

#include <brotli/decode.h>

#include <memory>

namespace kelvorin::definition {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decodes one complete stream. The buffer starts at the stored size and doubles as the
// decoder asks for room; trailing bytes after the stream's end count as a broken stream.
std::optional<std::string> decode(std::span<const unsigned char> stored) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  // A null decoder instance is treated as running out of memory.
  if (!decoder) throw std::bad_alloc();

  std::string out;
  out.reserve(stored.size());
  // At least 16 bytes, so an empty stored span still gives the decoder room and the doubling below
  // can never stay at zero.
  out.resize(std::max<std::size_t>(out.capacity(), 16));
  const std::uint8_t* next_in = stored.data();
  std::size_t available_in = stored.size();
  std::size_t written = 0;
  while (true) {
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + written;
    std::size_t available_out = out.size() - written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // written is worked out from the room the decoder left unused, because a resize may move the
    // buffer and leave next_out invalid.
    written = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // Example: a 1,000-byte stream that decodes to 5,000 bytes starts with at least 1,000 bytes
      // of room, then doubles to 2,000, 4,000 and 8,000, and is trimmed to 5,000.
      out.resize(out.size() * 2);
      continue;
    }
    // A truncated stream (needs more input), a decoder error, or input left after the stream's end
    // all yield nothing.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    out.resize(written);
    return out;
  }
}

}  // namespace

PageTable::PageTable(const PerfectHashTable<data::PageEntry>& pages,
                     data::Texts page_wide_script_hashes,
                     const PerfectHashTable<data::PageScriptHashes>& per_page_script_hashes)
    : m_pages(pages),
      m_page_wide_script_hashes(page_wide_script_hashes),
      m_per_page_script_hashes(per_page_script_hashes) {}

std::optional<std::string> PageTable::get(std::string_view key) const {
  const data::PageEntry* entry = m_pages.find(key);
  if (entry == nullptr) return std::nullopt;
  return decode(entry->stored);
}

void PageTable::iterate(
    const std::function<void(std::string_view, std::span<const unsigned char>)>& visit) const {
  // Visits slots in perfect-hash order, not key order.
  for (const auto& entry : m_pages.slots) visit(entry.key, entry.stored);
}

std::vector<shell::ScriptHash> PageTable::script_hashes(std::string_view page_key) const {
  std::vector<shell::ScriptHash> hashes;
  for (const auto hash : m_page_wide_script_hashes) {
    hashes.push_back({shell::ScriptHashKind::Script, std::string(hash)});
  }
  // A page with no listing gets only the page-wide hashes.
  if (const auto* listed = m_per_page_script_hashes.find(page_key)) {
    for (const auto hash : listed->hashes) {
      hashes.push_back({shell::ScriptHashKind::Script, std::string(hash)});
    }
  }
  return hashes;
}

PageTable make_page_table() {
  return PageTable(data::pages, data::page_wide_script_hashes, data::per_page_script_hashes);
}

}  // namespace kelvorin::definition
