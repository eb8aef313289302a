#pragma once

// A compiled sequence of literal text and "*" wildcards, where "*" stands for any run of
// bytes (the empty run included). URL pattern components and label patterns both compile
// to it, so that matching needs neither a regular expression nor an allocation.

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::url::pattern_detail {

class WildcardText {
 public:
  // Matches only the empty text.
  WildcardText();

  // Appends literal bytes; they are compared byte for byte, without case folding.
  void append_literal(std::string_view text);
  // Appends a wildcard; several in a row behave as one.
  void append_wildcard();

  // Whether `text` is the literal runs in order, with any bytes where the wildcards are.
  // Runs in time linear in the pattern times the text at worst; never allocates.
  bool matches(std::string_view text) const {
    return m_runs.size() == 1 ? text == m_runs.front() : matches_with_wildcards(text);
  }

  // Whether every text matches (the pattern is wildcards only).
  bool matches_everything() const {
    return m_runs.size() == 2 && m_runs[0].empty() && m_runs[1].empty();
  }

 private:
  bool matches_with_wildcards(std::string_view text) const;

  // The literal runs between the wildcards: one run means no wildcard at all; n runs have
  // n - 1 wildcards between them. The first and the last run may be empty.
  std::vector<std::string> m_runs;
};

}  // namespace kelvorin::url::pattern_detail
