/*
 * Gives each test its own directory under the system temporary directory and reads files back from
 * it. The directory is created in the constructor and removed, contents included, in the
 * destructor; copying is deleted, so one object owns each directory.
 */
#pragma once

// A fresh temporary directory per test, removed with everything in it afterwards.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvorin::testing_support {

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable string that
    // ends in them, which data() provides.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvorin-lib-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The file's lines without their line feeds.
inline std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(file));
  // getline drops each line feed, so a final line without one is still kept and a trailing line
  // feed adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kelvorin::testing_support
