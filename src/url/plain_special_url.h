#pragma once

// A shortcut through the basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser)
// for the shape most URLs have.

#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// Reads input of the form scheme "://" host [":" port] [path] ["?" query] ["#" fragment] where
// the scheme is special and not "file", the host is an ASCII domain that needs no more than
// lower-casing and does not end in a number, no byte anywhere needs cleaning up or
// percent-encoding, and no path segment may be a dot segment. For such input (no longer than
// Url::MAX_INPUT_LENGTH) it fills `url`, which must be freshly made, as the basic URL parser
// would with any base (the "//" makes the base irrelevant), and returns true. For any other
// input it returns false and leaves `url` as it was, for the full parser to read.
bool parse_plain_special_url(std::string_view input, Url& url);

}  // namespace kelvorin::url
