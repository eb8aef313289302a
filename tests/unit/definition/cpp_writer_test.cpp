/*
 * Tests the text that CppWriter generates. literal emits a string_view with an explicit length so
 * that NUL and high bytes survive, text_list reuses the name of an equal list it has already
 * written, and empty lists or byte arrays become {} rather than a zero-length array.
 */
#include "cpp_writer.h"

#include <gtest/gtest.h>

namespace kelvorin::definition::generator {
namespace {

TEST(CppWriter, LiteralsKeepEveryByteAndTheirLength) {
  struct Case {
    std::string text;
    std::string_view code;
  };
  const Case cases[] = {
      {"plain", R"(std::string_view("plain", 5))"},
      {"\"q\" \\", R"(std::string_view("\"q\" \\", 5))"},
      // Octal escapes stop at three digits, so a digit after one stays a digit.
      {std::string("\0"
                   "12",
                   3),
       R"(std::string_view("\00012", 3))"},
      {"\n\t\x7f\xff", R"(std::string_view("\012\011\177\377", 4))"},
      {"", R"(std::string_view("", 0))"},
  };
  // Non-printable bytes are written as three-digit octal, for example \n (10) as \012 and 0xff as
  // \377.
  for (const auto& c : cases) EXPECT_EQ(CppWriter::literal(c.text), c.code);
}

TEST(CppWriter, SharesEqualTextListsAndWritesNoEmptyArrays) {
  CppWriter out;
  const std::string first = out.text_list({"main"});
  // Equal contents give back the same name, so each distinct list is declared only once in the
  // generated code.
  EXPECT_EQ(out.text_list({"main"}), first);
  EXPECT_NE(out.text_list({"main", "other"}), first);
  EXPECT_EQ(out.text_list({}), "{}");
  EXPECT_EQ(out.byte_array("none", {}), "{}");
  EXPECT_EQ(CppWriter::braced({"a", "b"}), "{a, b}");
  EXPECT_EQ(CppWriter::braced({}), "{}");
}

}  // namespace
}  // namespace kelvorin::definition::generator
