// The page scripts and the names they share with the native side.

#include "window_shell/bridge/page_scripts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "window_shell/bridge/call_message.h"

namespace kelvorin::shell::bridge {
namespace {

TEST(PageScripts, ThePageApiSharesTheCallEventAndExposesTheGlobalOnRequest) {
  const std::string exposed = page_api_script(true);
  const std::string hidden = page_api_script(false);
  for (const auto& script : {exposed, hidden}) {
    EXPECT_NE(script.find("\"" + std::string(CALL_EVENT) + "\""), std::string::npos);
    EXPECT_NE(script.find("\"" + std::string(RESIZED_EVENT) + "\""), std::string::npos);
    EXPECT_NE(script.find("window.__KELVORIN_BRIDGE__ ="), std::string::npos);
  }
  EXPECT_NE(exposed.find("var EXPOSE_GLOBAL = true;"), std::string::npos);
  EXPECT_NE(hidden.find("var EXPOSE_GLOBAL = false;"), std::string::npos);
  EXPECT_EQ(hidden.find("var EXPOSE_GLOBAL = true;"), std::string::npos);
}

TEST(PageScripts, TheRelayUsesTheHandlerAndTheEventsOfThePageApi) {
  const std::string relay(relay_script());
  EXPECT_NE(relay.find("messageHandlers." + std::string(MESSAGE_HANDLER) + ";"), std::string::npos);
  EXPECT_NE(relay.find("\"" + std::string(CALL_EVENT) + "\""), std::string::npos);
  const std::string api = page_api_script(true);
  for (const std::string event : {"kelvorin-bridge:answer", "kelvorin-bridge:event"}) {
    EXPECT_NE(relay.find("\"" + event + "\""), std::string::npos) << event;
    EXPECT_NE(api.find("\"" + event + "\""), std::string::npos) << event;
  }
}

TEST(PageScripts, TheRelayRefusesCallsByTheShellsOwnLimit) {
  const std::string relay(relay_script());
  EXPECT_NE(relay.find("var MAX_CALL_BYTES = " + std::to_string(MAX_MESSAGE_BYTES) + ";"),
            std::string::npos);
  EXPECT_NE(relay.find('"' + oversized_call().reason + '"'), std::string::npos);
}

TEST(PageScripts, DeliveryHandsTheEventTextOverAsOneStringLiteral) {
  const std::string text = R"({"event":"a'b","payload":"\"); alert(1); (\"")"
                           "\n\xe2\x80\xa8";
  const std::string script = relay_delivery_script(text);
  const std::string prefix = "globalThis.__kelvorinRelayDeliver(";
  ASSERT_TRUE(script.starts_with(prefix));
  ASSERT_TRUE(script.ends_with(");"));
  const std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - 2);
  // A JSON string literal in ASCII is a JavaScript string literal with the same value.
  for (const char c : literal) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), text);
}

}  // namespace
}  // namespace kelvorin::shell::bridge
