#pragma once

// Which page makes a call, as the access authority tells page contexts apart: the check of
// what the web view shows against what the calling document reports, which yields the
// CallingPage (access/calling_page.h) that the authority decides on.

#include <expected>
#include <string>
#include <string_view>

#include "window_shell/access/calling_page.h"

namespace kelvorin::shell::bridge {

// The page context of the page that the web view shows at `shown_url` (the main frame's
// URL as the web view reports it) when the calling document reports `document_url` and
// `document_origin` (its self.origin) for itself. Built-in when the page is on the shell's
// own scheme and host; remote, identified by its full URL, otherwise.
//
// Fails when either URL does not parse or when the two differ other than in the fragment:
// the web view reports the URL of a load it has only started (a navigation the shell asked
// for) while the document that calls is still the previous one, and the call must not
// borrow the next page's rights.
//
// Fails too when the document's origin is not the origin of its URL: a document that a
// sandbox made opaque ("null"), by a `Content-Security-Policy: sandbox` header or a
// sandboxed frame, keeps its URL but none of that URL's rights. Pure; any thread.
std::expected<CallingPage, std::string> calling_page_of(std::string_view shown_url,
                                                        std::string_view document_url,
                                                        std::string_view document_origin);

// The origin that a document at `url` has when nothing sandboxes it, serialised as the
// document reports it; "null" when that origin is opaque. The web view gives pages on the
// shell's scheme a tuple origin ("kelvorin-shell://localhost"), where the URL standard
// would give any URL of a scheme it does not know an opaque one. Pure; any thread.
std::string document_origin_of(const url::Url& url);

}  // namespace kelvorin::shell::bridge
