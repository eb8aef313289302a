// Decoding the calls that pages send, and encoding the answers they get back.

#include "window_shell/bridge/call_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvorin::shell::bridge {
namespace {

using namespace std::string_literals;

// Builds a call whose args hold depth - 1 nested empty arrays, so the outer object makes the total
// nesting exactly depth. For example, depth 3 gives args "[[]]", which is the object plus two
// arrays. Callers pass a depth of at least one.
std::string nested(std::size_t depth) {
  return R"({"id":1,"command":"c","args":)" + std::string(depth - 1, '[') +
         std::string(depth - 1, ']') + "}";
}

// The message adds 30 bytes of call wrapping around the args. The compact dump of the args is
// exactly bytes long, and callers pass at least 8.
std::string with_args_of_size(std::size_t bytes) {
  // {"a":"xxx…"} takes 8 bytes besides the x's.
  return R"({"id":7,"command":"c","args":{"a":")" + std::string(bytes - 8, 'x') + "\"}}";
}

// One row of the rejection table. The name labels the generated test through the instantiation
// lambda.
struct Malformed {
  std::string name;
  std::string text;
  nlohmann::json id;  // the id that the rejection carries
  // gtest prints only the row name, so a failing row with megabyte-long text does not flood the
  // output.
  friend void PrintTo(const Malformed& c, std::ostream* out) { *out << c.name; }
};

class MalformedCalls : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedCalls, AreRejectedWithTheIdWhenItCanBeRead) {
  const auto decoded = decode_call(GetParam().text);
  // The streamed message is evaluated only when the assertion fails, which is when decoding
  // succeeded, so dereferencing for the command is valid there.
  ASSERT_FALSE(decoded) << "decoded " << decoded->command;
  EXPECT_TRUE(decoded.error().reason.starts_with("malformed call: ")) << decoded.error().reason;
  // Rows whose text is not an object with a usable id expect a null id. Rows that fail only on
  // command or args expect the id that was read.
  EXPECT_EQ(decoded.error().id, GetParam().id);
}

// The last two rows differ in their id. Args over MAX_ARGS_BYTES still report id 7, while a
// message over MAX_MESSAGE_BYTES reports null. A NUL after the object counts as trailing text.
// String ids of 129 characters and commands of 257 characters are refused. A byte order mark is
// refused even after blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedCalls,
    ::testing::Values(
        Malformed{"Empty", "", nullptr}, Malformed{"Null", "null", nullptr},
        Malformed{"Array", R"([1,"c",{}])", nullptr}, Malformed{"Number", "1", nullptr},
        Malformed{"String", R"("call")", nullptr},
        Malformed{"Truncated", R"({"id":1,"command":"c")", nullptr},
        Malformed{"TrailingGarbage", R"({"id":1,"command":"c"}x)", nullptr},
        Malformed{"NulThenGarbage", "{\"id\":1,\"command\":\"c\"}\0garbage"s, nullptr},
        Malformed{"TrailingNul", "{\"id\":1,\"command\":\"c\"}\0"s, nullptr},
        Malformed{"NulInAString", "{\"id\":1,\"command\":\"c\0d\"}"s, nullptr},
        Malformed{"SecondValue", R"({"id":1,"command":"c"}{"id":2,"command":"d"})", nullptr},
        Malformed{"SecondValueAfterBlanks", "{\"id\":1,\"command\":\"c\"} \n[]", nullptr},
        Malformed{"EmptyObject", "{}", nullptr}, Malformed{"NoId", R"({"command":"c"})", nullptr},
        Malformed{"FractionalId", R"({"id":1.5,"command":"c"})", nullptr},
        Malformed{"BooleanId", R"({"id":true,"command":"c"})", nullptr},
        Malformed{"ObjectId", R"({"id":{},"command":"c"})", nullptr},
        Malformed{"EmptyStringId", R"({"id":"","command":"c"})", nullptr},
        Malformed{"LongStringId", R"({"id":")" + std::string(129, 'i') + R"(","command":"c"})",
                  nullptr},
        Malformed{"NoCommand", R"({"id":3})", 3},
        Malformed{"NumericCommand", R"({"id":3,"command":5})", 3},
        Malformed{"EmptyCommand", R"({"id":"a","command":""})", "a"},
        Malformed{"LongCommand", R"({"id":3,"command":")" + std::string(257, 'c') + "\"}", 3},
        Malformed{"StringArgs", R"({"id":3,"command":"c","args":"x"})", 3},
        Malformed{"NumericArgs", R"({"id":3,"command":"c","args":4})", 3},
        Malformed{"ByteOrderMark", "\xEF\xBB\xBF{\"id\":3,\"command\":\"c\"}", nullptr},
        Malformed{"BlankThenByteOrderMark", " \xEF\xBB\xBF{\"id\":3,\"command\":\"c\"}", nullptr},
        Malformed{"InvalidUtf8", "{\"id\":3,\"command\":\"c\xff\"}", nullptr},
        Malformed{"LoneSurrogate", R"({"id":3,"command":"c","args":{"a":"\ud800"}})", nullptr},
        Malformed{"TooDeep", nested(MAX_NESTING + 1), nullptr},
        Malformed{"DeepUnbalanced", std::string(100000, '['), nullptr},
        Malformed{"ArgsOverOneMiB", with_args_of_size(MAX_ARGS_BYTES + 1), 7},
        Malformed{"MessageFarOverTheLimit", with_args_of_size(MAX_MESSAGE_BYTES + 1), nullptr}),
    [](const auto& info) { return info.param.name; });

TEST(CallMessage, ReadsIdCommandAndArguments) {
  // The command is kept verbatim, colon and pipe included, and args come back as a parsed JSON
  // tree.
  const auto call = decode_call(R"({"id":12,"command":"plugin:window|minimize","args":{"a":[1]}})");
  ASSERT_TRUE(call) << call.error().reason;
  EXPECT_EQ(call->id, 12);
  EXPECT_EQ(call->command, "plugin:window|minimize");
  EXPECT_EQ(call->args, (nlohmann::json{{"a", {1}}}));
}

TEST(CallMessage, AcceptsStringAndNegativeIdsAndMissingOrNullArguments) {
  // Covers a string id, a negative id with explicit null args, a zero id with an empty array, and
  // surrounding blanks.
  for (const std::string text :
       {R"({"id":"opener-1","command":"c"})", R"({"id":-4,"command":"c","args":null})",
        // Blanks around the value are part of JSON text.
        " \t{\"id\":5,\"command\":\"c\"}\r\n ", R"({"id":0,"command":"c","args":[]})"}) {
    const auto call = decode_call(text);
    ASSERT_TRUE(call) << text << ": " << call.error().reason;
    // Absent and explicit null args both read as null, and an empty array stays an array.
    EXPECT_TRUE(call->args.is_null() || call->args.is_array()) << text;
  }
}

TEST(CallMessage, CountsNestingOutsideStringsOnly) {
  // Five thousand opening brackets inside a string would far exceed MAX_NESTING if they were
  // counted as structure.
  const std::string brackets(5000, '[');
  const auto call =
      decode_call(R"({"id":1,"command":"c","args":{"text":")" + brackets + R"(\"]]"}})");
  ASSERT_TRUE(call) << call.error().reason;
  // The escaped quote decodes to one character, so the string is the 5000 brackets plus the three
  // characters of the quote and two closing brackets.
  EXPECT_EQ(call->args["text"].get<std::string>().size(), brackets.size() + 3);
  // Together with the TooDeep row, this shows MAX_NESTING itself is accepted and one more level is
  // refused.
  EXPECT_TRUE(decode_call(nested(MAX_NESTING)));
}

TEST(CallMessage, TakesArgumentsOfExactlyOneMiB) {
  // Here the raw args text and its compact dump are both MAX_ARGS_BYTES long. The ArgsOverOneMiB
  // row refuses one byte more, so the bound is inclusive.
  const auto call = decode_call(with_args_of_size(MAX_ARGS_BYTES));
  ASSERT_TRUE(call) << call.error().reason;
  EXPECT_EQ(call->args.dump().size(), MAX_ARGS_BYTES);
}

TEST(CallMessage, AnswersCarryTheIdAndTheValueOrTheError) {
  // Answers are compared as parsed trees, so key order and spacing do not matter. Success gives ok
  // true with value, failure gives ok false with error, and any JSON id, including null, is
  // echoed.
  EXPECT_EQ(nlohmann::json::parse(encode_answer(5, nlohmann::json{{"a", true}})),
            (nlohmann::json{{"id", 5}, {"ok", true}, {"value", {{"a", true}}}}));
  EXPECT_EQ(nlohmann::json::parse(encode_answer("x", std::unexpected(std::string("no")))),
            (nlohmann::json{{"id", "x"}, {"ok", false}, {"error", "no"}}));
  EXPECT_EQ(nlohmann::json::parse(encode_answer(nullptr, nlohmann::json())),
            (nlohmann::json{{"id", nullptr}, {"ok", true}, {"value", nullptr}}));
}

TEST(CallMessage, AnswersAreAsciiAndSurviveInvalidUtf8) {
  // The error text holds an invalid 0xFF byte and U+2028 written as UTF-8.
  const std::string answer =
      encode_answer(1, std::unexpected(std::string("bad \xff byte, line\xe2\x80\xa8separator")));
  // Every answer byte is below 0x80, so all non-ASCII text must leave as escapes.
  for (const char c : answer) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  const auto read = nlohmann::json::parse(answer);
  // The invalid byte becomes U+FFFD, while the line separator survives its escape and reads back
  // unchanged.
  EXPECT_EQ(read["error"], "bad \xef\xbf\xbd byte, line\xe2\x80\xa8separator");
}

// One member lookup: the object text, the member name, and the slice expected back as written.
struct Member {
  std::string name;
  std::string object;
  std::string member;
  // The member's text; nothing when there is none.
  std::optional<std::string> text;
  friend void PrintTo(const Member& c, std::ostream* out) { *out << c.name; }
};

class MemberText : public ::testing::TestWithParam<Member> {};

// The text found is the value the parser reads for that member, as the object writes it.
TEST_P(MemberText, IsTheValueThatTheParserKeeps) {
  const Member& c = GetParam();
  const auto found = member_text(c.object, c.member);
  // Presence is compared first, so the following lines never dereference an empty result.
  ASSERT_EQ(found.has_value(), c.text.has_value()) << (found ? *found : "nothing");
  if (!found) return;
  EXPECT_EQ(*found, *c.text);
  const auto tree = nlohmann::json::parse(c.object);
  // Parsing the slice must give what nlohmann reads for that member. This ties escaped names and
  // duplicate names to the parser's own choice.
  EXPECT_EQ(nlohmann::json::parse(*found), tree.at(c.member));
}

// Slices keep their inner blanks and number spelling, such as "{ }" and "1.50E+2". Names match
// after unescaping, the last duplicate wins, and names inside nested values or strings never
// match. A name that is only a prefix does not match.
INSTANTIATE_TEST_SUITE_P(
    CallMessage, MemberText,
    ::testing::Values(
        Member{"first", R"({"a":1,"b":2})", "a", "1"},
        Member{"last", R"({"a":1,"b":[2]})", "b", "[2]"},
        Member{"blanks_around", " \r\n{ \"a\" :\t\"x\" \n, \"b\" : { } } ", "b", "{ }"},
        Member{"nested_members_of_that_name_are_not_it",
               R"({"x":{"payload":1},"payload":[{"payload":2}],"y":"\"payload\":3"})", "payload",
               R"([{"payload":2}])"},
        Member{"strings_that_hold_brackets_quotes_and_backslashes",
               R"({"a":["}]\"{[", "\\", "\\\"", {"k\"}":"]"}],"b":true})", "a",
               R"(["}]\"{[", "\\", "\\\"", {"k\"}":"]"}])"},
        Member{"escaped_name", R"({"p\u0061yload":"x"})", "payload", R"("x")"},
        Member{"repeated_name_the_last", R"({"a":1,"a":{"b":2},"c":3})", "a", R"({"b":2})"},
        Member{"numbers_as_written", R"({"a":-0,"b":1.50E+2})", "b", "1.50E+2"},
        Member{"null", R"({"a":null})", "a", "null"},
        Member{"missing", R"({"a":1})", "b", std::nullopt},
        Member{"empty_object", "{}", "a", std::nullopt},
        Member{"prefix_of_a_name", R"({"ab":1})", "a", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Text cut inside a surrogate pair, as JSON.stringify writes it: the call reads, with
// U+FFFD where the lone half was, and everything else stays as written.
TEST(CallMessage, LoneSurrogateEscapesReadAsTheReplacementCharacter) {
  // Each case pairs an input with its text after the in-place rewrite.
  struct Case {
    std::string text;
    std::string after;  // the text once rewritten
  } cases[] = {
      {R"({"id":1,"command":"c","args":{"t":"\ud83d"}})",
       R"({"id":1,"command":"c","args":{"t":"\ufffd"}})"},
      {R"({"id":1,"command":"c","args":{"t":"a\uDE00b"}})",
       R"({"id":1,"command":"c","args":{"t":"a\ufffdb"}})"},
      // A high half before a character that is not a low half's escape, and at the end.
      {R"({"id":1,"command":"c","args":{"t":"\ud83dx\ud83d\n\ud83d"}})",
       R"({"id":1,"command":"c","args":{"t":"\ufffdx\ufffd\n\ufffd"}})"},
      // Two high halves: the second begins the pair.
      {R"({"id":1,"command":"c","args":{"\ud83d\ud83d\ude00":1}})",
       R"({"id":1,"command":"c","args":{"\ufffd\ud83d\ude00":1}})"},
      // Pairs, other escapes and escaped backslashes stay.
      {R"({"id":1,"command":"c","args":{"t":"\ud83d\ude00 \u00e9 \\ud83d \\\ud83d\ude00"}})",
       R"({"id":1,"command":"c","args":{"t":"\ud83d\ude00 \u00e9 \\ud83d \\\ud83d\ude00"}})"},
      // Outside strings it is not an escape; the parser refuses it as it was.
      {R"({"id":1,"command":"c","args":\ud83d})", R"({"id":1,"command":"c","args":\ud83d})"},
  };
  for (auto& c : cases) {
    // The rewrite works on a copy, so c.text stays available for the failure message.
    std::string text = c.text;
    replace_lone_surrogate_escapes(text);
    EXPECT_EQ(text, c.after) << c.text;
  }
  // The call is built with dump and then has its string value swapped for a lone high-half escape,
  // as a cut JavaScript string would carry.
  std::string cut = nlohmann::json{{"id", 9}, {"command", "c"}, {"args", {{"t", "x"}}}}.dump();
  cut.replace(cut.find("\"x\""), 3, R"("\ud83d")");
  // A lone surrogate escape makes the parser refuse the whole call before rewriting.
  EXPECT_FALSE(decode_call(cut).has_value());
  replace_lone_surrogate_escapes(cut);
  const auto call = decode_call(cut);
  ASSERT_TRUE(call.has_value()) << cut;
  EXPECT_EQ(call->id, 9);
  // After rewriting, the call decodes and the value is U+FFFD as three UTF-8 bytes.
  EXPECT_EQ(call->args["t"], "\xEF\xBF\xBD");
}

TEST(CallMessage, MemberTextFindsNothingOutsideAnObject) {
  // Empty, blank, array, string, null and number texts all yield nothing, because only a top-level
  // object has members.
  for (const std::string_view text : {"", "[1]", R"("a")", "null", " ", "1"}) {
    EXPECT_FALSE(member_text(text, "a")) << text;
  }
}

}  // namespace
}  // namespace kelvorin::shell::bridge
