/*
 * Builds System errors that pair a failed call's name with the system's text for errno.
 */
#include "window_shell/plugins/single_instance/single_instance_error.h"

#include <cerrno>
#include <cstring>

namespace kelvorin::shell {

SingleInstanceError system_error(const char* what) {
  // errno is read first, before building strings can change it.
  int error = errno;
  std::string message = what;
  message += ": ";
  message += std::strerror(error);
  return {SingleInstanceError::Code::System, std::move(message)};
}

}  // namespace kelvorin::shell
