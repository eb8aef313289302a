/*
 * Tests deep_link_schemes, which reads the desktop scheme list from the "deep-link" plug-in
 * section of an app config. Schemes come back lowered and in order. A missing section, desktop
 * entry or scheme list yields an empty list, and a section of another shape is an error.
 */
#include "window_shell/plugins/deep_link/deep_link_settings.h"

#include <gtest/gtest.h>

namespace kelvorin::shell {
namespace {

// Throws if the JSON itself does not parse, so every case must be valid JSON.
AppConfig with_section(const char* json) {
  AppConfig config;
  config.plugins["deep-link"] = nlohmann::json::parse(json);
  return config;
}

TEST(DeepLinkSettings, ReadsTheDesktopSchemesInLowerCase) {
  struct Case {
    const char* section;
    std::vector<std::string> schemes;
  };
  const std::vector<Case> cases = {
      {R"({"desktop": {"schemes": ["kelvorin"]},
           "mobile": [{"appLink": false, "scheme": ["kelvorin"]}]})",
       {"kelvorin"}},
      {R"({"desktop": {"schemes": ["Kelvorin", "x-other+v1.2"]}})", {"kelvorin", "x-other+v1.2"}},
      {R"({"desktop": {"schemes": []}})", {}},
      {R"({"desktop": {}})", {}},
      {R"({"mobile": []})", {}},
  };
  for (const auto& c : cases) {
    auto schemes = deep_link_schemes(with_section(c.section));
    ASSERT_TRUE(schemes.has_value()) << c.section << ": " << schemes.error().message;
    EXPECT_EQ(*schemes, c.schemes) << c.section;
  }
  auto none = deep_link_schemes(AppConfig{});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

// Refused: a section that is not an object, a desktop that is not an object, schemes that are not
// an array, non-string or empty names, and names with a colon, a leading digit or a space.
TEST(DeepLinkSettings, RefusesSettingsOfAnotherShape) {
  for (const char* section :
       {R"([])", R"("kelvorin")", R"({"desktop": ["kelvorin"]})",
        R"({"desktop": {"schemes": "kelvorin"}})", R"({"desktop": {"schemes": [1]}})",
        R"({"desktop": {"schemes": [""]}})", R"({"desktop": {"schemes": ["kelvorin:"]}})",
        R"({"desktop": {"schemes": ["1kelvorin"]}})",
        R"({"desktop": {"schemes": ["kel vorin"]}})"}) {
    EXPECT_FALSE(deep_link_schemes(with_section(section)).has_value()) << section;
  }
}

}  // namespace
}  // namespace kelvorin::shell
