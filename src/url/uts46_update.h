#pragma once

// UTS #46 mapping changes that came after the Unicode version of the ICU we link.
//
// ICU 72 carries the IDNA mapping table of Unicode 15.0. From Unicode 15.1 on, UTS #46
// dropped the exceptions it kept for IDNA2003 compatibility: a few upper-case letters that
// were disallowed now map to their lower case, five CJK compatibility ideographs map to
// their canonical decompositions, "ẞ" maps to "ß" instead of "ss", and a few default
// ignorable code points that were disallowed are now ignored. Rewriting those code points
// before ICU's processing gives the newer result; with an ICU that already has the newer
// table the rewrite changes nothing.

#include <string>
#include <string_view>

namespace kelvorin::url {

// When `domain` (well-formed UTF-8) holds a code point whose mapping changed, writes the
// domain with those code points mapped the newer way to `out` and returns true; otherwise
// returns false and leaves `out` alone.
bool apply_uts46_update(std::string_view domain, std::string& out);

}  // namespace kelvorin::url
