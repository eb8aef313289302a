#include "lib/sign_in/argv_debug_form.h"

#include <gtest/gtest.h>

namespace kelvorin {
namespace {

TEST(ArgvDebugForm, QuotesAndJoins) {
  EXPECT_EQ(argv_debug_form({}), "[]");
  EXPECT_EQ(argv_debug_form({"/usr/bin/kelvorin-desktop"}), "[\"/usr/bin/kelvorin-desktop\"]");
  // An empty argument still gets its own pair of quotes, and items are joined by a comma and a
  // space.
  EXPECT_EQ(argv_debug_form({"a", "", "b c"}), R"(["a", "", "b c"])");
}

TEST(ArgvDebugForm, EscapesWhatCouldSplitOrConfuseTheLine) {
  struct Case {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"it's", R"("it's")"},
      {"caf\u00e9", "\"caf\u00e9\""},             // one precomposed character
      {"cafe\u0301", R"("cafe\u{301}")"},         // combining accent
      {"\u200d\ufe0f", R"("\u{200d}\u{fe0f}")"},  // Grapheme_Extend
      {"a\u2028b\u2029c\u0085d", R"("a\u{2028}b\u{2029}c\u{85}d")"},
      {"nb\u00a0sp", R"("nb\u{a0}sp")"},
      {"\u200b\ufeff\ue000", R"("\u{200b}\u{feff}\u{e000}")"},
      {"\U000e0001", R"("\u{e0001}")"},
      {"\u4e2d\U0001f600", "\"\u4e2d\U0001f600\""},
      {"bad\xff", "\"bad\ufffd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.text), c.quoted) << c.text;
}

TEST(ArgvDebugForm, NoArgumentEverBreaksTheLine) {
  std::string every_byte;
  // The 256 bytes include NUL, newline, carriage return and raw high bytes that do not form UTF-8
  // on their own.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // U+2028, U+2029 and U+0085 break lines only once the text is read as Unicode, so they are
  // checked as a separate argument.
  const std::string form = argv_debug_form({every_byte, "\u2028\u2029\u0085"});
  EXPECT_EQ(form.find('\n'), std::string::npos);
  EXPECT_EQ(form.find('\r'), std::string::npos);
  EXPECT_EQ(form.find("\u2028"), std::string::npos);
  EXPECT_EQ(form.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace kelvorin
