#pragma once

// Writes each part of the definition as C++ data through a CppWriter, in the shapes that
// src/definition/definition_data.h declares.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_source.h"
#include "cpp_writer.h"
#include "grant_resolution.h"
#include "png_rgba.h"

namespace kelvorin::definition::generator {

struct BuiltinFile {
  std::string key;                   // "/" + path below static/
  std::vector<std::uint8_t> stored;  // its brotli stream
};

// The page table behind a perfect hash, the page-wide script hashes and the (empty)
// per-page script hashes.
std::expected<void, std::string> emit_pages(CppWriter& out, const std::vector<BuiltinFile>& files,
                                            const std::vector<std::string>& page_wide_hashes);

// The configuration, plug-in settings and package information from definition/config.json;
// fails on a missing, mistyped or unknown field.
std::expected<void, std::string> emit_config(CppWriter& out, const nlohmann::json& config);

// The default window icon; an empty icon when there is none.
void emit_icon(CppWriter& out, const std::optional<RgbaPixels>& icon);

void emit_catalogue(CppWriter& out, const CatalogueSource& catalogue);

void emit_access(CppWriter& out, const ResolvedSource& access);

}  // namespace kelvorin::definition::generator
