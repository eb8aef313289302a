#pragma once

// Text written into a script as a single-quoted string literal, for every script the shell
// builds from text it did not write itself (a URL from the environment, a page's payload).
// Whatever the text's bytes, the literal holds exactly that text, so it can end neither the
// literal nor the script early.

#include <string>
#include <string_view>

namespace kelvorin::shell {

// Appends `text`, escaped, to `literal`, which the caller has opened with "'" and closes
// with "'" after it: "'" and "\" get a backslash, line feed and carriage return become
// "\n" and "\r", and U+2028 and U+2029 become "\u2028" and "\u2029" (engines before ES2019
// end a string literal at them). Every other byte is copied as it is. Fast on long text
// that needs few escapes (a megabyte of JSON on the UI thread): it checks 8 bytes at once.
void append_to_script_literal(std::string& literal, std::string_view text);

}  // namespace kelvorin::shell
