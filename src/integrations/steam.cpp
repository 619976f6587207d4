#include "integrations/steam.hpp"

#include <cstdlib>

#include "shell/fs.hpp"
#include "utf8.hpp"

namespace corvel::integrations::steam {
namespace fs = std::filesystem;

namespace {

bool key_is(std::string_view key, std::string_view word) {
  if (key.size() != word.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

enum class TokKind { string, open, close };
struct Tok {
  TokKind kind;
  std::string text;
};

std::vector<Tok> lex(std::string_view t) {
  std::vector<Tok> toks;
  std::size_t i = 0;
  while (i < t.size()) {
    if (std::size_t n = utf8::white_space_len(t, i)) {
      i += n;
      continue;
    }
    char c = t[i];
    if (c == '/') {
      if (i + 1 < t.size() && t[i + 1] == '/') {
        auto nl = t.find('\n', i);
        i = nl == std::string_view::npos ? t.size() : nl + 1;
      } else {
        ++i;  // a lone slash is dropped
      }
      continue;
    }
    if (c == '{' || c == '}') {
      toks.push_back({c == '{' ? TokKind::open : TokKind::close, {}});
      ++i;
      continue;
    }
    std::string text;
    if (c == '"') {
      ++i;
      while (i < t.size() && t[i] != '"') {
        if (t[i] == '\\') {
          if (++i >= t.size()) break;
          text += t[i] == 'n' ? '\n' : t[i] == 't' ? '\t' : t[i];
        } else {
          text += t[i];
        }
        ++i;
      }
      ++i;  // the closing quote, if any
    } else {
      std::size_t start = i;
      while (i < t.size() && t[i] != '"' && t[i] != '{' && t[i] != '}' &&
             !utf8::white_space_len(t, i))
        ++i;
      text.assign(t.substr(start, i - start));
    }
    toks.push_back({TokKind::string, std::move(text)});
  }
  return toks;
}

struct Library {
  fs::path path;
  std::vector<std::string> apps;
};

std::optional<std::string> read_utf8(const fs::path& path) {
  auto text = shell::read_file(path);
  if (!text || !utf8::valid(*text)) return std::nullopt;
  return std::move(*text);
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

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
  if (!ea && !eb) return components(ca.string()) == components(cb.string());
  return components(a.string()) == components(b.string());
}

}  // namespace

Vdf::~Vdf() {
  std::vector<Vdf> pending;
  for (auto& [k, v] : pairs)
    if (v.object) pending.push_back(std::move(v));
  pairs.clear();
  while (!pending.empty()) {
    Vdf v = std::move(pending.back());
    pending.pop_back();
    for (auto& [k, child] : v.pairs)
      if (child.object) pending.push_back(std::move(child));
    v.pairs.clear();
  }
}

const Vdf* Vdf::find(std::string_view word) const {
  for (const auto& [k, v] : pairs)
    if (key_is(k, word)) return &v;
  return nullptr;
}

Vdf parse_vdf(std::string_view text) {
  std::vector<Tok> toks = lex(text);
  struct Frame {
    Vdf block;
    std::string key;  // this block's key in its parent
  };
  std::vector<Frame> stack;
  stack.push_back({});
  stack.back().block.object = true;
  // Ends the innermost block, handing it to its parent.
  auto close_block = [&] {
    Frame done = std::move(stack.back());
    stack.pop_back();
    stack.back().block.pairs.emplace_back(std::move(done.key), std::move(done.block));
  };
  std::size_t pos = 0;
  while (pos < toks.size()) {
    Tok& tok = toks[pos];
    if (tok.kind == TokKind::close) {
      ++pos;
      if (stack.size() == 1) break;  // a stray close brace ends the reading
      close_block();
      continue;
    }
    if (tok.kind == TokKind::open) {
      ++pos;
      continue;
    }
    std::string key = std::move(tok.text);
    ++pos;
    if (pos >= toks.size()) break;
    Tok& next = toks[pos];
    if (next.kind == TokKind::string) {
      Vdf value;
      value.string = std::move(next.text);
      stack.back().block.pairs.emplace_back(std::move(key), std::move(value));
      ++pos;
    } else if (next.kind == TokKind::open) {
      ++pos;
      stack.push_back({});
      stack.back().block.object = true;
      stack.back().key = std::move(key);
    } else {
      // The key is dropped; the brace is left for the enclosing block, which it also ends.
      if (stack.size() == 1) break;
      close_block();
    }
  }
  while (stack.size() > 1) close_block();
  return std::move(stack.back().block);
}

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
  if (!root_listed) list.push_back({*root, {}});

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
    if (is_dir(folder)) return folder;
  }
  return std::nullopt;
}

}  // namespace corvel::integrations::steam
