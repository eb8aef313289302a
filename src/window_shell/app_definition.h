#pragma once

// The one value from which the window shell builds the application. Built once at
// start-up (by the definition layer) and read-only afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "window_shell/builtin_pages/page_provider.h"

namespace kelvorin::shell {

class AccessAuthority;

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty when there is none
  std::string build_metadata;  // empty when there is none
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Raw pixels, four bytes (R, G, B, A) per pixel, rows from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string frontend_dist;  // relative to the configuration's folder
  bool with_global_script_object = true;
  bool packaging_active = false;
  std::vector<std::string> packaging_icons;
  std::string installer_license;
  // Plug-in settings by section name ("deep-link" -> {...}).
  std::map<std::string, nlohmann::json> plugins;
};

struct AppDefinition {
  AppConfig config;
  PackageInfo package;
  RgbaImage default_window_icon;
  std::shared_ptr<const AccessAuthority> access;
  std::shared_ptr<const PageProvider> pages;
};

}  // namespace kelvorin::shell
