/*
 * Finds the user's base folders, prepares a private folder for one identifier, and reads or writes
 * whole files, with failures returned as text. private_dir takes its base from xdg_base, lets
 * make_dirs create what is missing and then sets the mode to 0700. write_file_atomic fills a
 * temporary file beside the target and renames it into place, so a reader finds the old content or
 * the new, not a half-written mix. read_file takes regular files up to a byte limit and checks
 * both conditions again on the open descriptor.
 */
#include "shell/fs.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace fs = std::filesystem;

namespace {

fs::path home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  return "/";
}

// XDG rules: the variable counts only when it holds an absolute path.
fs::path from_env(const char* var, const fs::path& fallback) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return v;
  return fallback;
}

std::string errno_text(int e) { return std::strerror(e); }

// Creates every missing component with 0700.
std::expected<void, std::string> make_dirs(const fs::path& dir) {
  // For "/a/b" the parts are "/", "a" and "b", so mkdir runs on "/a" and then on "/a/b".
  fs::path cur;
  for (const auto& part : dir) {
    cur /= part;
    if (cur == "/" || cur.empty()) continue;
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(cur.string() + ": " + errno_text(errno));
  }
  // mkdir reports EEXIST for a plain file too, so the end result is checked here. stat follows
  // links, so a link to a directory passes.
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::unexpected(dir.string() + ": not a directory");
  return {};
}

std::string random_suffix() {
  // One generator per thread, so concurrent callers need no lock.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(10, 'x');
  // sizeof counts the closing NUL; taking one off leaves the 36 letters and digits.
  for (auto& c : s) c = alphabet[rng() % (sizeof alphabet - 1)];
  return s;
}

std::string kind_text(mode_t mode) {
  const char* what = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a named pipe"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "of another kind";
  return std::string(what) + ", not a regular file";
}

std::string refusal(const fs::path& path, const std::string& why) {
  return path.string() + ": " + why;
}

std::string too_large(const fs::path& path, std::size_t max_bytes) {
  return refusal(path, "larger than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

fs::path xdg_base(DirKind kind) {
  const fs::path home = home_dir();
  switch (kind) {
    case DirKind::config: return from_env("XDG_CONFIG_HOME", home / ".config");
    case DirKind::cache: return from_env("XDG_CACHE_HOME", home / ".cache");
    case DirKind::data: return from_env("XDG_DATA_HOME", home / ".local/share");
    // There is no fallback under the home folder: the empty path tells private_dir to use the temp
    // folder instead.
    case DirKind::runtime:
      return from_env("XDG_RUNTIME_DIR", {});
  }
  return home;
}

std::expected<fs::path, std::string> private_dir(DirKind kind, std::string_view identifier) {
  // The identifier must stay a single path component; a slash, "." or ".." would lead to some
  // folder other than a direct child of the base.
  if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
      identifier == "..")
    return std::unexpected("not a folder name: " + std::string(identifier));
  const fs::path base = xdg_base(kind);
  fs::path dir;
  if (!base.empty()) {
    dir = base / identifier;
  } else {
    // The temp folder is shared: a name someone else made first must not be taken for ours.
    dir = fs::temp_directory_path() / (std::string(identifier) + "-" + std::to_string(::getuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(dir.string() + ": " + errno_text(errno));
    struct stat st {};
    // lstat does not follow a link, so a link at this name fails the directory test below even
    // when it points to a folder this user owns.
    if (::lstat(dir.c_str(), &st) != 0)
      return std::unexpected(dir.string() + ": " + errno_text(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      return std::unexpected(dir.string() + ": not a directory of this user's own");
  }
  if (auto ok = make_dirs(dir); !ok) return std::unexpected(ok.error());
  // A folder left wider by an older run or another tool holds our secrets too.
  if (::chmod(dir.c_str(), 0700) != 0) return std::unexpected(dir.string() + ": " + errno_text(errno));
  return dir;
}

std::expected<void, std::string> write_file_atomic(const fs::path& path, std::string_view bytes,
                                                   mode_t mode, LinkPolicy links) {
  fs::path target = path;
  if (links == LinkPolicy::follow) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
      // A relative link counts from the folder that holds it: /a/x pointing to sub/y gives
      // /a/sub/y. If the link cannot be read, the target stays the path itself.
      fs::path to = fs::read_symlink(path, ec);
      if (!ec) target = to.is_absolute() ? to : path.parent_path() / to;
    }
    // Renaming over a device or a folder elsewhere is never what writing our file means.
    struct stat st{};
    // A target that does not exist yet makes stat fail and is let through, so a dangling link gets
    // its file created.
    if (target != path && ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return std::unexpected(refusal(target, kind_text(st.st_mode)));
  }
  // The temporary file shares the target's folder because rename cannot cross filesystems. A bare
  // file name has no parent and means the current folder.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // ".<name>.<random>.tmp" never ends in the final name's extension.
  const fs::path tmp = dir / ("." + target.filename().string() + "." + random_suffix() + ".tmp");
  // O_EXCL makes the open fail if anything, even a link, already has the temporary name.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(errno_text(errno));
  ::fchmod(fd, mode);  // the umask must not loosen or tighten what the caller asked for
  const char* p = bytes.data();
  size_t left = bytes.size();
  // write may take fewer bytes than offered, so the loop moves on by what was really written.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before the cleanup calls, which may overwrite errno.
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return std::unexpected(errno_text(e));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so that after a crash the final name does not stand for
  // content that never reached the disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(errno_text(e));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(errno_text(e));
  }
  return {};
}

std::expected<std::string, std::string> read_file(const fs::path& path, std::size_t max_bytes) {
  // Looked at before the open, so a device at the name is never opened at all.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(refusal(path, errno_text(errno)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(refusal(path, kind_text(st.st_mode)));
  // O_NONBLOCK: a pipe swapped in since the look cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(refusal(path, errno_text(errno)));
  // Callers build the message before the close here can change errno.
  auto fail = [fd](std::string why) {
    ::close(fd);
    return std::unexpected(std::move(why));
  };
  // The path may name another file since the first look; these checks hold for the one actually
  // opened.
  if (::fstat(fd, &st) != 0) return fail(refusal(path, errno_text(errno)));
  if (!S_ISREG(st.st_mode)) return fail(refusal(path, kind_text(st.st_mode)));
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return fail(too_large(path, max_bytes));
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  // One byte past the bound tells a file that grew since the fstat.
  while (got <= max_bytes) {
    // A full buffer doubles, from at least 4096 up to one past the limit. With a limit of 10000
    // and a reported size of 0, it grows to 4096, 8192 and then 10001.
    if (got == out.size())
      out.resize(std::min(max_bytes + 1, std::max<std::size_t>(4096, got * 2)));
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(refusal(path, errno_text(errno)));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > max_bytes) return std::unexpected(too_large(path, max_bytes));
  // Drops the unused tail, left by the last growth or by a file that shrank.
  out.resize(got);
  return out;
}

}  // namespace shell
