/*
 * Tests read_link_texts, which accepts only a JSON array whose every element is a string and
 * returns the strings in order, duplicates and empty strings kept. Anything else gives nullopt.
 * That includes trailing text, a second array, non-JSON whitespace such as U+00A0 or \v, a
 * comment, a leading byte-order mark, invalid UTF-8 and a NUL after the array.
 */
#include "lib/sign_in/deep_link_payload.h"

#include <gtest/gtest.h>

namespace kelvorin {
namespace {

using Texts = std::vector<std::string>;

TEST(DeepLinkPayload, ReadsArraysOfStringsOnly) {
  struct Case {
    std::string payload;
    // nullopt means the payload was rejected, which is kept apart from the empty vector that "[]"
    // gives.
    std::optional<Texts> texts;
  } cases[] = {
      {"[]", Texts{}},
      {" \t\r\n[\"kelvorin://auth?x=1\"] \n\t", Texts{"kelvorin://auth?x=1"}},
      {R"(["a","a",""])", Texts{"a", "a", ""}},
      {R"(["kelvorin:\/\/auth?x=\u00e9"])", Texts{"kelvorin://auth?x=\u00e9"}},
      {R"(["\u0000"])", Texts{std::string(1, '\0')}},
      {"", std::nullopt},
      {"kelvorin://auth", std::nullopt},
      {R"("kelvorin://auth")", std::nullopt},
      {"null", std::nullopt},
      {"{}", std::nullopt},
      {R"(["a", 1])", std::nullopt},
      {R"(["a", null])", std::nullopt},
      {R"(["a", ["b"]])", std::nullopt},
      {R"(["a"] x)", std::nullopt},
      {R"(["a"][])", std::nullopt},
      {"[\"a\"]\u00a0", std::nullopt},
      {"[\"a\"]\v", std::nullopt},
      {R"(["a"] // c)", std::nullopt},
      {"[\"\xff\"]", std::nullopt},
      {"[\"a\"", std::nullopt},
      {"\xEF\xBB\xBF[\"a\"]", std::nullopt},
      {std::string("[\"a\"]\0 junk", 11), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_link_texts(c.payload), c.texts) << c.payload;
}

}  // namespace
}  // namespace kelvorin
