#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "shell/fs.hpp"

namespace fs = std::filesystem;

namespace {

class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/corvel-fs-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st{};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(TempDir, PrivateDirFollowsXdgAndIsCreated0700) {
  setenv("HOME", root_.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_CACHE_HOME", (root_ / "c").c_str(), 1);
  setenv("XDG_DATA_HOME", "relative/ignored", 1);  // only absolute paths count
  auto cfg = shell::private_dir(shell::DirKind::config);
  auto cache = shell::private_dir(shell::DirKind::cache);
  auto data = shell::private_dir(shell::DirKind::data);
  ASSERT_TRUE(cfg && cache && data);
  EXPECT_EQ(*cfg, root_ / ".config/com.corvel.app");
  EXPECT_EQ(*cache, root_ / "c/com.corvel.app");
  EXPECT_EQ(*data, root_ / ".local/share/com.corvel.app");
  EXPECT_EQ(mode_of(*cfg), 0700u);
  EXPECT_EQ(mode_of(root_ / ".local/share"), 0700u);

  ::chmod(cfg->c_str(), 0755);
  ASSERT_TRUE(shell::private_dir(shell::DirKind::config));
  EXPECT_EQ(mode_of(*cfg), 0700u);  // an existing folder of ours is tightened
}

TEST_F(TempDir, AtomicWriteReplacesWholeAndLeavesNoTempFiles) {
  const fs::path p = root_ / "integrations.json";
  ASSERT_TRUE(shell::write_file_atomic(p, "first", 0600));
  ASSERT_TRUE(shell::write_file_atomic(p, "second", 0600));
  EXPECT_EQ(*shell::read_file(p), "second");
  EXPECT_EQ(mode_of(p), 0600u);
  size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(root_)) ++n;
  EXPECT_EQ(n, 1u);
}

TEST_F(TempDir, LinksAreFollowedOrReplacedAsAsked) {
  const fs::path target = root_ / "real.json", link = root_ / "settings.json";
  ASSERT_TRUE(shell::write_file_atomic(target, "old"));
  fs::create_symlink("real.json", link);
  ASSERT_TRUE(shell::write_file_atomic(link, "through", 0644, shell::LinkPolicy::follow));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(*shell::read_file(target), "through");

  ASSERT_TRUE(shell::write_file_atomic(link, "replaced", 0644, shell::LinkPolicy::replace));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(*shell::read_file(link), "replaced");
  EXPECT_EQ(*shell::read_file(target), "through");
}

TEST_F(TempDir, AtomicWriteReportsAMissingFolder) {
  auto r = shell::write_file_atomic(root_ / "no/such/dir/file", "x");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

}  // namespace
