// Turns definition/ and static/ into the C++ data of the application definition.
//
//   generate_definition --config FILE --permissions FILE --grant FILE --static-dir DIR
//                       [--static-file FILE]... --page-script KEY [--icon FILE]
//                       [--setting NAME=VALUE]... --output FILE
//
// The build lists the built-in files one by one (rather than letting this tool walk the
// folder), so that adding or removing one changes the command and reruns it.
//
// Exits non-zero with a message on standard error when an input is missing or malformed,
// so that a broken definition fails the build rather than the program.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brotli_stream.h"
#include "catalogue_source.h"
#include "cpp_writer.h"
#include "csp_hash.h"
#include "definition_emitter.h"
#include "grant_resolution.h"
#include "png_rgba.h"
#include "url/url_pattern.h"
#include "url/url_pattern_label.h"

namespace fs = std::filesystem;
using namespace kelvorin::definition::generator;

namespace {

struct Options {
  std::string config;
  std::string permissions;
  std::string grant;
  std::string static_dir;
  std::vector<std::string> static_files;
  std::string page_script;
  std::optional<std::string> icon;
  std::map<std::string, std::string> settings;
  std::string output;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "generate_definition: " << message << "\n";
  std::exit(1);
}

template <class T>
T check(std::expected<T, std::string> result, const std::string& context) {
  if (!result) fail(context + ": " + result.error());
  return std::move(*result);
}

void check(std::expected<void, std::string> result, const std::string& context) {
  if (!result) fail(context + ": " + result.error());
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) fail("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--config") {
      options.config = value;
    } else if (arg == "--permissions") {
      options.permissions = value;
    } else if (arg == "--grant") {
      options.grant = value;
    } else if (arg == "--static-dir") {
      options.static_dir = value;
    } else if (arg == "--static-file") {
      options.static_files.push_back(value);
    } else if (arg == "--page-script") {
      options.page_script = value;
    } else if (arg == "--icon") {
      options.icon = value;
    } else if (arg == "--setting") {
      const auto equals = value.find('=');
      if (equals == std::string::npos) fail("--setting needs NAME=VALUE");
      options.settings[value.substr(0, equals)] = value.substr(equals + 1);
    } else if (arg == "--output") {
      options.output = value;
    } else {
      fail("unknown option " + arg);
    }
  }
  if (options.config.empty() || options.permissions.empty() || options.grant.empty() ||
      options.static_dir.empty() || options.output.empty()) {
    fail("--config, --permissions, --grant, --static-dir and --output are required");
  }
  return options;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

nlohmann::json read_json(const std::string& path) {
  const auto bytes = read_bytes(path);
  auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded()) fail(path + ": not valid JSON");
  return document;
}

bool is_text_file(const fs::path& path) {
  static const std::vector<std::string> TEXT = {".html", ".js", ".css", ".svg", ".json", ".txt"};
  return std::ranges::find(TEXT, path.extension().string()) != TEXT.end();
}

// Each file keyed "/" + its path relative to `dir` with "/" between folders, in key order
// so that the output does not depend on the order of the list.
std::vector<BuiltinFile> read_builtin_files(const fs::path& dir,
                                            const std::vector<std::string>& paths) {
  std::vector<BuiltinFile> files;
  for (const auto& path : paths) {
    const std::string relative = fs::path(path).lexically_relative(dir).generic_string();
    if (relative.empty() || relative.starts_with(".."))
      fail(path + " is not below " + dir.string());
    const std::string key = "/" + relative;
    auto stored = check(brotli_compress(read_bytes(path), is_text_file(path)), key);
    files.push_back({key, std::move(stored)});
  }
  std::ranges::sort(files, {}, &BuiltinFile::key);
  return files;
}

// The program parses every pattern again at start-up and cannot start when one fails; a
// build setting with a typo is better caught here, by the same parser.
std::expected<void, std::string> check_patterns(const ResolvedSource& access) {
  std::set<std::string_view> seen;
  for (const auto* table : {&access.allowed, &access.denied}) {
    for (const auto& [key, entries] : *table) {
      for (const auto& entry : entries) {
        for (const auto* labels : {&entry.windows, &entry.webviews}) {
          for (const auto& label : *labels) {
            if (auto parsed = kelvorin::url::LabelPattern::parse(label); !parsed) {
              return std::unexpected("label pattern \"" + label + "\": " + parsed.error().message);
            }
          }
        }
        if (entry.builtin_pages || !seen.insert(entry.origin).second) continue;
        if (auto parsed = kelvorin::url::UrlPattern::parse(entry.origin); !parsed) {
          return std::unexpected("origin pattern \"" + entry.origin +
                                 "\": " + parsed.error().message);
        }
      }
    }
  }
  return {};
}

void write_if_changed(const std::string& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream current;
      current << in.rdbuf();
      if (current.str() == text) return;
    }
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) fail("cannot write " + temporary);
  }
  fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  CppWriter out;

  const auto files = read_builtin_files(options.static_dir, options.static_files);
  std::vector<std::string> page_wide_hashes;
  // The page script's hash applies to every page; none when the build has no page script.
  if (std::ranges::any_of(files, [&](const auto& f) { return f.key == options.page_script; })) {
    page_wide_hashes.push_back(csp_sha256_source(
        read_bytes(fs::path(options.static_dir) / options.page_script.substr(1))));
  }
  check(emit_pages(out, files, page_wide_hashes), "built-in pages");

  check(emit_config(out, read_json(options.config)), options.config);

  std::optional<RgbaPixels> icon;
  if (options.icon) {
    icon = check(decode_png_rgba(*options.icon), "icon");
  }
  emit_icon(out, icon);

  const auto catalogue = check(read_catalogue(read_json(options.permissions)), options.permissions);
  emit_catalogue(out, catalogue);
  const auto grant = check(read_grant(read_json(options.grant), options.settings), options.grant);
  const auto access = check(resolve_grant(catalogue, grant), options.grant);
  check(check_patterns(access), options.grant);
  emit_access(out, access);

  write_if_changed(options.output, out.source());
  return 0;
}
