/*
 * Works out paths as text: split cuts a path at its slashes, normalize rebuilds it without "." and
 * resolvable ".." parts, and join and resolve each build one long string and pass it through
 * normalize. basename, dirname and extname take a path apart and return an error text where there
 * is no answer; extname starts from what basename finds. base_directory is the one that looks
 * beyond its arguments, to the environment and, for the resources folder, a link under /proc.
 */
#include "path/path_ops.hpp"

#include <cstdlib>
#include <filesystem>

#include "shell/fs.hpp"

namespace shell::path_ops {
namespace {

// Empty parts are skipped, so "/a//b/" gives {"a", "b"} and the leading slash is lost; callers
// that care ask is_absolute. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view p) {
  std::vector<std::string_view> out;
  while (!p.empty()) {
    auto s = p.find('/');
    std::string_view part = p.substr(0, s);
    if (!part.empty()) out.push_back(part);
    if (s == std::string_view::npos) break;
    p.remove_prefix(s + 1);
  }
  return out;
}

std::string_view trim_trailing(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}

// A value that does not start with a slash counts as unset, so a relative HOME or TMPDIR gives the
// fallback.
std::string env_or(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : std::move(fallback);
}

}  // namespace

bool is_absolute(std::string_view path) {
  return path.starts_with('/');
}

std::string normalize(std::string_view path) {
  const bool abs = is_absolute(path);
  std::vector<std::string_view> out;
  for (auto part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." removes the part before it unless that is itself a kept "..". With nothing to
      // remove, a relative path keeps it and an absolute one drops it: "a/../../b" gives "../b",
      // "/../b" gives "/b".
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!abs)
        out.push_back(part);
      continue;
    }
    out.push_back(part);
  }
  std::string s = abs ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) s += '/';
    s += out[i];
  }
  return s.empty() ? "." : s;
}

// An absolute part does not start the path afresh, unlike in resolve: {"a", "/b"} gives "a/b". No
// parts, or only empty ones, give ".".
std::string join(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!s.empty()) s += '/';
    s += p;
  }
  return normalize(s);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string s;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    // Each part goes in front of what is gathered so far: {"/a", "/c", "d"} gives "d", then
    // "/c/d", and stops there without reading "/a".
    s = s.empty() ? *it : *it + "/" + s;
    if (is_absolute(*it)) return normalize(s);
  }
  return normalize(std::string(cwd) + "/" + s);
}

std::expected<std::string, std::string> basename(std::string_view path, std::string_view ext) {
  auto parts = split(path);
  if (parts.empty() || parts.back() == "..")
    return std::unexpected("the path has no file name: " + std::string(path));
  std::string_view name = parts.back();
  // The name must be longer than the suffix, so ".txt" with the suffix ".txt" stays whole instead
  // of becoming empty.
  if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
    name.remove_suffix(ext.size());
  return std::string(name);
}

std::expected<std::string, std::string> dirname(std::string_view path) {
  std::string_view p = trim_trailing(path);
  if (p.empty()) return std::unexpected("the path has no parent: " + std::string(path));
  auto slash = p.rfind('/');
  if (slash == std::string_view::npos) return std::string(".");
  if (p == "/") return std::unexpected("the path has no parent: " + std::string(path));
  // Trimmed again for doubled slashes: "a//b" is cut to "a/", then to "a". For "/b" nothing is
  // left before the slash, which means the root.
  std::string_view parent = trim_trailing(p.substr(0, slash));
  return std::string(parent.empty() ? "/" : parent);
}

std::expected<std::string, std::string> extname(std::string_view path) {
  auto name = basename(path);
  if (!name) return name;
  auto dot = name->rfind('.');
  // A leading dot marks a hidden file and a final dot has nothing after it, so ".bashrc" and "a."
  // have no extension; "a.tar.gz" gives "gz", without the dot.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name->size())
    return std::unexpected("the path has no extension: " + std::string(path));
  return name->substr(dot + 1);
}

std::expected<std::string, std::string> base_directory(int id, std::string_view identifier) {
  const std::string home = env_or("HOME", "/");
  const std::string config = xdg_base(DirKind::config).string();
  const std::string cache = xdg_base(DirKind::cache).string();
  const std::string data = xdg_base(DirKind::data).string();
  const std::string app(identifier);
  switch (id) {
    case 1:
      return home + "/Music";
    case 2:
      return cache;
    case 3:
      return config;
    case 4:
      return data;
    case 5:
      return data;
    case 6:
      return home + "/Documents";
    case 7:
      return home + "/Downloads";
    case 8:
      return home + "/Pictures";
    case 9:
      return home + "/Public";
    case 10:
      return home + "/Videos";
    case 11: {  // resources sit beside the executable
      std::error_code ec;
      // The overload with an error code reports a failed read through ec instead of throwing, so
      // it can be returned as text.
      auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
      if (ec) return std::unexpected("the executable's folder is unknown: " + ec.message());
      return exe.parent_path().string();
    }
    case 12:
      return env_or("TMPDIR", "/tmp");
    case 13:
      return config + "/" + app;
    case 14:
      return data + "/" + app;
    case 15:
      return data + "/" + app;
    case 16:
      return cache + "/" + app;
    case 17:
      return data + "/" + app + "/logs";
    case 18:
      return home + "/Desktop";
    case 19:
      return home + "/.local/bin";
    case 20:
      return data + "/fonts";
    case 21:
      return home;
    case 22: {
      const auto runtime = xdg_base(DirKind::runtime);
      if (runtime.empty()) return std::unexpected("no run-time folder: XDG_RUNTIME_DIR is unset");
      return runtime.string();
    }
    case 23:
      return home + "/Templates";
    default:
      return std::unexpected("unknown base directory " + std::to_string(id));
  }
}

}  // namespace shell::path_ops
