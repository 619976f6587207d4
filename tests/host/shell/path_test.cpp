/*
 * Checks path handling done on text alone, with paths that need not exist, and then the base
 * directories, which are read from the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "path/path_ops.hpp"

namespace shell::path_ops {
namespace {

TEST(PathOps, NormalizeJoinResolve) {
  // A ".." cancels the name before it, is dropped at the root ("/../x" gives "/x") and is kept
  // where a relative path has nothing left to cancel ("a/../.." gives "..").
  struct C {
    const char* in;
    const char* out;
  } norm[] = {{"/a/./b/../c/", "/a/c"},
              {"a//b", "a/b"},
              {"../a/..", ".."},
              {"/../x", "/x"},
              {"", "."},
              {"./", "."},
              {"/", "/"},
              {"a/../..", ".."}};
  for (const auto& c : norm) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalize(c.in), c.out);
  }
  // Empty parts are skipped and the joined text is normalized.
  EXPECT_EQ(join({"a", "b/../c", "", "d"}), "a/c/d");
  EXPECT_EQ(join({"/x", "y"}), "/x/y");
  // An absolute part starts over, so "/b" discards both "a" and the working directory.
  EXPECT_EQ(resolve({"a", "/b", "c"}, "/cwd"), "/b/c");
  EXPECT_EQ(resolve({"a", "../b"}, "/cwd"), "/cwd/b");
  EXPECT_EQ(resolve({}, "/cwd"), "/cwd");
}

TEST(PathOps, NamesAndExtensions) {
  EXPECT_EQ(basename("/a/b.txt").value(), "b.txt");
  EXPECT_EQ(basename("/a/b.txt", ".txt").value(), "b");
  EXPECT_EQ(basename("/a/b/").value(), "b");
  EXPECT_FALSE(basename("/"));
  EXPECT_EQ(dirname("/a/b").value(), "/a");
  EXPECT_EQ(dirname("/a").value(), "/");
  EXPECT_EQ(dirname("a").value(), ".");
  EXPECT_EQ(dirname("/a/b//").value(), "/a");
  EXPECT_FALSE(dirname("/"));
  EXPECT_EQ(extname("x/y.tar.gz").value(), "gz");
  // A leading dot marks a hidden file, not an extension.
  EXPECT_FALSE(extname("x/.bashrc"));
  EXPECT_FALSE(extname("x/y"));
  EXPECT_TRUE(is_absolute("/x"));
  EXPECT_FALSE(is_absolute("x"));
}

TEST(PathOps, BaseDirectoriesFollowXdg) {
  setenv("HOME", "/home/u", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(base_directory(13, "com.corvel.app").value(), "/cfg/com.corvel.app");
  EXPECT_EQ(base_directory(16, "com.corvel.app").value(), "/home/u/.cache/com.corvel.app");
  // Here the identifier is not appended, unlike the two calls above.
  EXPECT_EQ(base_directory(21, "id").value(), "/home/u");
  EXPECT_FALSE(base_directory(0, "id"));
  EXPECT_FALSE(base_directory(99, "id"));
}

}  // namespace
}  // namespace shell::path_ops
