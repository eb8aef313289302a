#pragma once

// A file descriptor that is closed when it goes out of scope.

#include <unistd.h>

namespace kelvorin {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // The descriptor; negative when the call that made it failed.
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace kelvorin
