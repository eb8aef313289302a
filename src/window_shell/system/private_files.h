#pragma once

// Files and folders that only this user can open. Plain POSIX, no toolkit: the
// single-instance core uses it too.

#include <expected>
#include <filesystem>
#include <string>

namespace kelvorin::shell {

struct PrivateDirError {
  enum class Code {
    // A system call failed; the message names it and the system's reason.
    System,
    // Something stands at the folder's place that is not a folder of ours that only we can
    // open.
    Unsafe,
  };

  Code code = Code::System;
  std::string message;

  friend bool operator==(const PrivateDirError&, const PrivateDirError&) = default;
};

// For a folder in a place that others can write to, such as /tmp: makes `directory` with
// mode 0700 when it is missing (its parent must exist). Whatever stands there then must be
// a real folder, not a link, owned by this user with no access for group or others, or the
// answer is Unsafe: anyone can make it first. Any thread.
std::expected<void, PrivateDirError> make_private_directory(const std::filesystem::path& directory);

// For a folder of the application's in the user's own folders: makes `directory` and its
// missing parents with mode 0700. A folder of this user's that stands there already and
// that others may open is closed to them (earlier versions made them 0755); a link or a
// folder of another user is left as it is, since there it is the user's own doing. Fails
// only when `directory` cannot be made or is no folder. Any thread.
std::expected<void, PrivateDirError> make_own_directory(const std::filesystem::path& directory);

// Makes everything the process creates from now on, itself and the processes it starts
// (web content, network), this user's alone: umask 077. Call first thing in main, before
// any thread starts. The umask it replaces is kept for restore_user_umask().
void make_created_files_private();

// For a program started on the user's behalf, such as the default handler of a link:
// gives the process back the umask it had before make_created_files_private(), so that
// what that program creates is as the user wants it. Does nothing when that was never
// called. Async-signal-safe, for a child between fork and exec.
void restore_user_umask();

}  // namespace kelvorin::shell
