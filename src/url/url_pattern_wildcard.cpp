#include "url/url_pattern_wildcard.h"

namespace kelvorin::url::pattern_detail {

WildcardText::WildcardText() : m_runs(1) {}

void WildcardText::append_literal(std::string_view text) { m_runs.back().append(text); }

void WildcardText::append_wildcard() {
  if (m_runs.size() > 1 && m_runs.back().empty()) {
    return;
  }
  m_runs.emplace_back();
}

bool WildcardText::matches_with_wildcards(std::string_view text) const {
  const std::string& head = m_runs.front();
  const std::string& tail = m_runs.back();
  if (text.size() < head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail)) {
    return false;
  }
  // With only "*" between the runs, taking each middle run at its leftmost place leaves
  // the most room for the runs after it, so no backtracking is needed.
  std::string_view middle = text.substr(head.size(), text.size() - head.size() - tail.size());
  for (std::size_t i = 1; i + 1 < m_runs.size(); ++i) {
    const std::size_t at = middle.find(m_runs[i]);
    if (at == std::string_view::npos) {
      return false;
    }
    middle.remove_prefix(at + m_runs[i].size());
  }
  return true;
}

}  // namespace kelvorin::url::pattern_detail
