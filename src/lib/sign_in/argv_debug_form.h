#pragma once

// The debug form of an argument list, as the second-launch log line shows it:
// ["a", "b \"c\""]. Every argument stays on one line whatever it holds.

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// One argument between double quotes: \" \\ \0 \t \r \n as written, every Grapheme_Extend
// character and every character that does not print (categories C and Z, the blank
// excepted) as \u{hex}. Ill-formed UTF-8 reads as U+FFFD.
std::string debug_quoted(std::string_view text);

// "[" + the quoted arguments joined by ", " + "]".
std::string argv_debug_form(const std::vector<std::string>& args);

}  // namespace kelvorin
