// The page scripts and the names they share with the native side.

#include "window_shell/bridge/page_scripts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "script_literal.h"
#include "window_shell/bridge/call_message.h"

namespace kelvorin::shell::bridge {
namespace {

// Checks that the page-side scripts and the native constants agree: the page API script and the
// relay script must contain, quoted as the scripts use them, the event names, handler name, size
// limit and refusal reason defined in C++. It also reads the output of relay_delivery_script back
// with read_delivery, over payloads chosen to break out of a string literal. The delivered text
// must be the event's JSON followed by the payload's bytes, unchanged.
TEST(PageScripts, ThePageApiSharesTheCallEventAndExposesTheGlobalOnRequest) {
  const std::string exposed = page_api_script(true);
  const std::string hidden = page_api_script(false);
  // Both variants must share the names; only the EXPOSE_GLOBAL line differs between them.
  for (const auto& script : {exposed, hidden}) {
    EXPECT_NE(script.find("\"" + std::string(CALL_EVENT) + "\""), std::string::npos);
    EXPECT_NE(script.find("\"" + std::string(RESIZED_EVENT) + "\""), std::string::npos);
    EXPECT_NE(script.find("window.__KELVORIN_BRIDGE__ ="), std::string::npos);
  }
  EXPECT_NE(exposed.find("var EXPOSE_GLOBAL = true;"), std::string::npos);
  EXPECT_NE(hidden.find("var EXPOSE_GLOBAL = false;"), std::string::npos);
  // Makes sure the hidden variant does not also contain the true assignment somewhere.
  EXPECT_EQ(hidden.find("var EXPOSE_GLOBAL = true;"), std::string::npos);
}

TEST(PageScripts, TheRelayUsesTheHandlerAndTheEventsOfThePageApi) {
  const std::string relay(relay_script());
  EXPECT_NE(relay.find("messageHandlers." + std::string(MESSAGE_HANDLER) + ";"), std::string::npos);
  EXPECT_NE(relay.find("\"" + std::string(CALL_EVENT) + "\""), std::string::npos);
  const std::string api = page_api_script(true);
  // These two event names are spelled out here rather than taken from constants, so the relay and
  // the API must contain the same literal text.
  for (const std::string event : {"kelvorin-bridge:answer", "kelvorin-bridge:event"}) {
    EXPECT_NE(relay.find("\"" + event + "\""), std::string::npos) << event;
    EXPECT_NE(api.find("\"" + event + "\""), std::string::npos) << event;
  }
}

TEST(PageScripts, TheRelayRefusesCallsByTheShellsOwnLimit) {
  const std::string relay(relay_script());
  // The relay's limit, written as a JavaScript var, must be the native MAX_MESSAGE_BYTES.
  EXPECT_NE(relay.find("var MAX_CALL_BYTES = " + std::to_string(MAX_MESSAGE_BYTES) + ";"),
            std::string::npos);
  // The relay refuses with the same reason text that the native oversized_call() gives.
  EXPECT_NE(relay.find('"' + oversized_call().reason + '"'), std::string::npos);
}

struct Delivery {
  std::string name;
  std::string event;
  std::string payload;
  friend void PrintTo(const Delivery& c, std::ostream* out) { *out << c.name; }
};

class DeliveryScript : public ::testing::TestWithParam<Delivery> {};

// The script is one call with two string literals, whatever the payload holds: the
// document's name, and the event's JSON text with the payload's bytes unchanged.
TEST_P(DeliveryScript, HandsTheEventTextOverAsOneStringLiteral) {
  const Delivery& c = GetParam();
  const std::string script =
      relay_delivery_script("0f1e2d3c4b5a69788796a5b4c3d2e1f0", c.event, c.payload);
  const auto delivered = read_delivery(script);
  ASSERT_TRUE(delivered.has_value()) << script;
  EXPECT_EQ(delivered->document, "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
  // The event is re-encoded with no indentation and with ensure_ascii (the final true), while the
  // payload is spliced in raw. For example, event ping with payload {"n":1} gives
  // {"event":"ping","payload":{"n":1}}.
  EXPECT_EQ(delivered->text, R"({"event":)" + nlohmann::json(c.event).dump(-1, ' ', true) +
                                 R"(,"payload":)" + c.payload + "}");
}

// The rows hold quotes, backslashes, line breaks, markup and a truncated multibyte sequence. The
// nothing row shows that the text is compared byte for byte rather than parsed, because its
// expected text ends in a colon and a brace.
INSTANTIATE_TEST_SUITE_P(
    PageScripts, DeliveryScript,
    ::testing::Values(
        Delivery{"plain", "ping", R"({"n":1})"},
        Delivery{"quotes_and_backslashes", "a'b\"c\\d", R"(["it's", "\"", "\\", "\\'", "\u0027"])"},
        Delivery{"a_way_out_of_the_literal", "e", R"("'); alert(1); ('")"},
        Delivery{"line_breaks_between_tokens", "e", "[1,\r\n 2,\n3\r]"},
        Delivery{"line_and_paragraph_separators", "e\xE2\x80\xA8", "\"\xE2\x80\xA8\xE2\x80\xA9\""},
        Delivery{"other_characters_that_begin_alike", "e",
                 "\"\xE2\x82\xAC \xE2\x80\x94 \xE2\x80\xAA\xE2\x80\""},
        Delivery{"a_lead_byte_at_the_end", "e", "\"\xE2"},
        Delivery{"markup", "e", R"("</script><script>alert(1)</script><!--")"},
        Delivery{"nothing", "", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvorin::shell::bridge
