/*
 * Checks how resolve_socket_paths picks the folder, socket and lock for an app id: the runtime
 * directory when XDG_RUNTIME_DIR holds an absolute path, otherwise a folder named "<app>-<euid>"
 * under the given fallback parent, which the call creates with mode 0700. A parameterized suite
 * first puts something unsafe at that folder's place and expects UnsafeDirectory, with a message
 * that starts with the folder's path. A plain test feeds unsafe_directory_advice hand-made stat
 * results and checks the advice for each kind of problem. The last tests cover refused app ids and
 * the size limit of a socket address.
 */
#include "window_shell/plugins/single_instance/socket_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

namespace kelvorin::shell {
namespace {

using Code = SingleInstanceError::Code;

class SocketPaths : public testing::RuntimeDirTest {};

TEST_F(SocketPaths, UseTheRuntimeDirectoryWhenSet) {
  // The second argument is the fallback parent; the fixture set XDG_RUNTIME_DIR to m_runtime_dir,
  // so the paths must come from there instead.
  auto paths = resolve_socket_paths("com.kelvorin.desktop", m_work_dir);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->directory, m_runtime_dir);
  EXPECT_EQ(paths->socket, m_runtime_dir + "/com.kelvorin.desktop.sock");
  EXPECT_EQ(paths->lock, m_runtime_dir + "/com.kelvorin.desktop.lock");
}

// The XDG Base Directory Specification says to ignore relative and empty values.
TEST_F(SocketPaths, FallBackToAPrivateFolderWhenTheRuntimeDirectoryIsUnusable) {
  // The null entry stands for an unset variable; each pass rewrites the environment, and TearDown
  // unsets it afterwards.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value) {
      ::setenv("XDG_RUNTIME_DIR", value, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    auto paths = resolve_socket_paths("app", m_work_dir);
    ASSERT_TRUE(paths) << paths.error().message;
    // With euid 1000, for example, this is "<work>/app-1000"; the lstat below proves the call
    // created it as a real folder with exactly 0700.
    std::string expected = m_work_dir + "/app-" + std::to_string(::geteuid());
    EXPECT_EQ(paths->directory, expected);
    EXPECT_EQ(paths->socket, expected + "/app.sock");
    struct stat info {};
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

// One way of spoiling the private folder; name labels the generated test and its printed
// parameter.
struct UnsafeCase {
  const char* name;
  // Makes the thing that stands at the private folder's place.
  void (*prepare)(const std::string& place, const std::string& scratch);
};

// Lets googletest print a case by its name in failure output instead of dumping the struct's
// bytes.
void PrintTo(const UnsafeCase& value, std::ostream* out) { *out << value.name; }

class UnsafePrivateFolder : public testing::RuntimeDirTest,
                            public ::testing::WithParamInterface<UnsafeCase> {};

// The same path the fallback would choose, so whatever prepare puts there is what
// resolve_socket_paths meets.
TEST_P(UnsafePrivateFolder, IsRefused) {
  ::unsetenv("XDG_RUNTIME_DIR");
  std::string place = m_work_dir + "/app-" + std::to_string(::geteuid());
  GetParam().prepare(place, m_work_dir);
  // ASSERT and GTEST_SKIP inside prepare only return from that lambda, so the test body has to
  // check for a skip or fatal failure itself.
  if (IsSkipped() || HasFatalFailure()) return;
  auto paths = resolve_socket_paths("app", m_work_dir);
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().code, Code::UnsafeDirectory) << paths.error().message;
  // The same "<folder>, " prefix that unsafe_directory_advice gives, tying the error message to
  // the advice text.
  EXPECT_TRUE(paths.error().message.starts_with(place + ", ")) << paths.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsafePrivateFolder,
    ::testing::Values(UnsafeCase{"readable_by_others",
                                 [](const std::string& place, const std::string&) {
                                   ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
                                   // mkdir's mode is reduced by the umask, so chmod sets the exact
                                   // bits wanted: here read and search for group and others.
                                   ASSERT_EQ(::chmod(place.c_str(), 0755), 0);
                                 }},
                      UnsafeCase{"writable_by_group",
                                 [](const std::string& place, const std::string&) {
                                   ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
                                   ASSERT_EQ(::chmod(place.c_str(), 0770), 0);
                                 }},
                      UnsafeCase{"link_to_private_folder",
                                 [](const std::string& place, const std::string& scratch) {
                                   std::string target = scratch + "/elsewhere";
                                   ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
                                   // The link's target is itself a private 0700 folder owned by
                                   // this user, so only the link itself can cause the refusal.
                                   ASSERT_EQ(::symlink(target.c_str(), place.c_str()), 0);
                                 }},
                      UnsafeCase{"plain_file",
                                 [](const std::string& place, const std::string&) {
                                   testing::write_file(place, "");
                                 }},
                      UnsafeCase{"owned_by_another_user",
                                 [](const std::string& place, const std::string&) {
                                   // Giving a folder to another owner needs root; other users skip
                                   // this case.
                                   if (::geteuid() != 0)
                                     GTEST_SKIP() << "needs root to give a folder away";
                                   ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
                                   ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// One stat result to judge: mode carries both the file type and permission bits, owner the uid
// checked against the current user.
struct AdviceCase {
  const char* name;
  mode_t mode;
  uid_t owner;
  // What the advice must say, besides the folder's name and XDG_RUNTIME_DIR.
  const char* says;
};

TEST(UnsafeDirectoryAdvice, NamesTheFolderAndWhatToDoForEachCase) {
  const std::string folder = "/tmp/app-1000";
  // Only st_mode and st_uid are filled in; the current user is 1000 throughout, so owner 0 and
  // 4242 count as other users.
  for (const auto& [name, mode, owner, says] : {
           AdviceCase{"link", S_IFLNK | 0777, 1000, "is a link or a file, not a folder: remove it"},
           AdviceCase{"file", S_IFREG | 0600, 1000, "is a link or a file"},
           AdviceCase{"another_users", S_IFDIR | 0700, 0, "belongs to another user (uid 0)"},
           AdviceCase{"another_users_open", S_IFDIR | 0777, 4242, "(uid 4242)"},
           AdviceCase{"open_to_others", S_IFDIR | 0755, 1000,
                      "is open to other users (mode 0755): close it with \"chmod 700 "
                      "/tmp/app-1000\""},
       }) {
    SCOPED_TRACE(name);
    struct stat info {};
    info.st_mode = mode;
    info.st_uid = owner;
    // The third argument is the current user's id; it also appears in the suggested runtime folder
    // checked below.
    const std::string advice = unsafe_directory_advice(folder, info, 1000);
    EXPECT_TRUE(advice.starts_with(folder + ", ")) << advice;
    EXPECT_NE(advice.find(says), std::string::npos) << advice;
    EXPECT_NE(advice.find("set XDG_RUNTIME_DIR to this user's runtime folder (usually "
                          "/run/user/1000)"),
              std::string::npos)
        << advice;
  }
}

// Empty, containing a slash, starting with a dot, or holding a NUL; the three-byte string_view
// keeps the NUL that a C string would end at.
TEST_F(SocketPaths, RefuseIdentifiersThatCannotNameAFile) {
  for (std::string_view app_id :
       {std::string_view(""), std::string_view("a/b"), std::string_view("../x"),
        std::string_view(".hidden"), std::string_view("a\0b", 3)}) {
    SCOPED_TRACE(std::string(app_id));
    auto paths = resolve_socket_paths(app_id, m_work_dir);
    ASSERT_FALSE(paths);
    EXPECT_EQ(paths.error().code, Code::InvalidAppId);
  }
}

// The socket path is runtime_dir + "/" + id + ".sock" and may use 107 bytes; with a 40-byte
// runtime dir, a 61-byte id fills exactly 107 and one more byte makes 108, which is refused.
TEST_F(SocketPaths, RefuseAPathTooLongForASocketAddress) {
  // sun_path holds 108 bytes with the final NUL.
  std::string fits(107 - m_runtime_dir.size() - 1 - 5, 'a');
  EXPECT_TRUE(resolve_socket_paths(fits, m_work_dir));
  auto paths = resolve_socket_paths(fits + "a", m_work_dir);
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().code, Code::PathTooLong);
}

}  // namespace
}  // namespace kelvorin::shell
