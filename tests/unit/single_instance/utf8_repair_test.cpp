/*
 * Runs repair_utf8 over a table of named inputs, each as its own parameterised test. Well-formed
 * text, an embedded NUL included, must come back byte for byte. Each maximal ill-formed
 * subsequence must become one replacement sequence: a truncated but otherwise valid multi-byte
 * prefix yields one, while stray, overlong, surrogate or out-of-range bytes yield one each.
 */
#include "window_shell/plugins/single_instance/utf8_repair.h"

#include <gtest/gtest.h>

namespace kelvorin::shell {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// gtest prints only the case name in failure messages and test listings, not the raw bytes of
// input and expected.
void PrintTo(const Case& value, std::ostream* out) { *out << value.name; }

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class RepairUtf8 : public ::testing::TestWithParam<Case> {};

TEST_P(RepairUtf8, ReplacesEachMaximalIllFormedSubsequence) {
  EXPECT_EQ(repair_utf8(GetParam().input), GetParam().expected);
}

// The name generator uses each Case name as the test name, so every name must be unique and a
// valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairUtf8,
    ::testing::Values(
        Case{"empty", "", ""}, Case{"ascii", "kelvorin://auth", "kelvorin://auth"},
        Case{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        Case{"two_byte", "caf\xC3\xA9", "caf\xC3\xA9"},
        Case{"three_byte", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        Case{"four_byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        Case{"largest_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        Case{"lone_ff", "a\xFFz", "a" + R + "z"}, Case{"lone_continuation", "\x80", R},
        Case{"two_continuations", "\x80\xBF", R + R},
        Case{"overlong_two_byte_lead", "\xC0\xAF", R + R},
        Case{"overlong_three_byte", "\xE0\x80\xAF", R + R + R},
        Case{"overlong_four_byte", "\xF0\x80\x80\xAF", R + R + R + R},
        Case{"surrogate", "\xED\xA0\x80", R + R + R},
        Case{"past_largest_code_point", "\xF4\x90\x80\x80", R + R + R + R},
        Case{"lead_f5", "\xF5\x80", R + R}, Case{"truncated_at_end", "ab\xE2\x82", "ab" + R},
        Case{"truncated_then_ascii",
             "\xE2\x82"
             "c",
             R + "c"},
        Case{"truncated_then_lead", "\xF0\x9F\xF0\x9F\x98\x80", R + "\xF0\x9F\x98\x80"},
        Case{"lead_at_end", "\xC3", R}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin::shell
