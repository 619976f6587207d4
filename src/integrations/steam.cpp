/*
 * Finds a game's folder by reading Steam's own files under $HOME. app_install_dir picks a Steam
 * root, collects the libraries its list names, then goes through them for the app's manifest and
 * joins the folder name found there to that library's path. A file that cannot be read or is not
 * UTF-8 counts as absent, so the search moves on, and an empty result means no existing folder was
 * found.
 */
#include "integrations/steam.hpp"

#include <cstdlib>

#include "shell/fs.hpp"
#include "utf8.hpp"

namespace corvel::integrations::steam {
namespace fs = std::filesystem;

namespace {

struct Library {
  fs::path path;
  std::vector<std::string> apps;
};

// Steam's library list and app manifests are a few KiB.
constexpr std::size_t kMaxSteamFileBytes = 16 * 1024 * 1024;

std::optional<std::string> read_utf8(const fs::path& path) {
  auto text = shell::read_file(path, kMaxSteamFileBytes);
  if (!text || !utf8::valid(*text)) return std::nullopt;
  return std::move(*text);
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The first candidate with a library list or a steamapps folder wins; later ones are not tried,
// even if the app turns out to be missing from this root.
std::optional<fs::path> steam_root(const fs::path& home) {
  for (const char* rel : {".steam/steam", ".local/share/Steam",
                          ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
    fs::path root = home / rel;
    std::error_code ec;
    if (fs::is_regular_file(root / "steamapps" / "libraryfolders.vdf", ec) ||
        is_dir(root / "steamapps")) {
      return root;
    }
  }
  return std::nullopt;
}

std::vector<Library> libraries(const fs::path& root) {
  std::vector<Library> list;
  auto text = read_utf8(root / "steamapps" / "libraryfolders.vdf");
  if (!text) return list;
  Vdf doc = parse_vdf(*text);
  const Vdf* folders = doc.find("libraryfolders");
  if (!folders || !folders->object) return list;
  for (const auto& [ignored, entry] : folders->pairs) {
    if (!entry.object) continue;
    const Vdf* path = entry.find("path");
    if (!path || path->object) continue;
    Library lib{path->string, {}};
    if (const Vdf* apps = entry.find("apps"); apps && apps->object) {
      for (const auto& [app, v] : apps->pairs) lib.apps.push_back(app);
    }
    list.push_back(std::move(lib));
  }
  return list;
}

// Components as a path comparison sees them: repeated separators, a trailing separator and
// inner "." components make no difference.
std::vector<std::string> components(const std::string& p) {
  // Splits at each slash: "/a//b/./c/" gives "/", "a", "b", "c", while "./a" keeps its leading dot
  // and gives ".", "a".
  std::vector<std::string> out;
  const bool absolute = p.starts_with('/');
  if (absolute) out.emplace_back("/");
  std::size_t i = 0, index = 0;
  while (i <= p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string piece = p.substr(i, j - i);
    // A leading "." of a relative path counts; one inside the path does not.
    bool keep = !piece.empty() && (piece != "." || (index == 0 && !absolute));
    if (keep) out.push_back(std::move(piece));
    ++index;
    i = j + 1;
  }
  return out;
}

bool same_place(const fs::path& a, const fs::path& b) {
  std::error_code ea, eb;
  fs::path ca = fs::canonical(a, ea), cb = fs::canonical(b, eb);
  // Resolved paths see through symbolic links; if either fails to resolve, both are compared as
  // written, so a resolved path never meets a raw one.
  if (!ea && !eb) return components(ca.string()) == components(cb.string());
  return components(a.string()) == components(b.string());
}

}  // namespace

std::optional<fs::path> app_install_dir(std::string_view app_id) {
  const char* home_env = std::getenv("HOME");
  if (!home_env || !utf8::valid(home_env)) return std::nullopt;
  auto root = steam_root(fs::path(home_env));
  if (!root) return std::nullopt;
  auto list = libraries(*root);
  bool root_listed = false;
  for (const auto& lib : list) {
    if (same_place(lib.path, *root)) {
      root_listed = true;
      break;
    }
  }
  // The root may be missing from its own list, or the list may be empty, yet games can still be
  // installed there.
  if (!root_listed) list.push_back({*root, {}});

  // Holds pointers into list, which must not grow from here on. Libraries that name the app come
  // first; the rest follow, so a manifest is found even where the app list omits it.
  std::vector<const Library*> order;
  auto names_app = [&](const Library& lib) {
    for (const auto& a : lib.apps)
      if (a == app_id) return true;
    return false;
  };
  for (const auto& lib : list)
    if (names_app(lib)) order.push_back(&lib);
  for (const auto& lib : list)
    if (!names_app(lib)) order.push_back(&lib);

  for (const Library* lib : order) {
    auto text =
        read_utf8(lib->path / "steamapps" / ("appmanifest_" + std::string(app_id) + ".acf"));
    if (!text) continue;
    Vdf manifest = parse_vdf(*text);
    const Vdf* state = manifest.find("appstate");
    if (!state || !state->object || state->pairs.empty()) continue;
    const Vdf* dir = state->find("installdir");
    if (!dir || dir->object) continue;
    fs::path folder = lib->path / "steamapps" / "common" / dir->string;
    // A manifest alone is not enough: its folder must exist, or the next library is tried.
    if (is_dir(folder)) return folder;
  }
  return std::nullopt;
}

}  // namespace corvel::integrations::steam
