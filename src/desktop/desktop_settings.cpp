/*
 * Keeps the two desktop switches on disk as a small JSON file and renders argument lists for the
 * log. The atomics in desktop_state.hpp hold the live values: loading parses the file over a copy
 * of them and stores the result back, while saving takes a snapshot, formats it and writes the
 * file. Callers change the atomics before they save, since saving accepts no values of its own.
 */
#include "desktop/desktop_settings.hpp"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "desktop/desktop_state.hpp"
#include "identity.hpp"
#include "shell/fs.hpp"
#include "shell/try.hpp"

namespace corvel {

// Gives no value when there is no configuration base; load and save then return silently, and the
// switches live only in memory.
std::optional<std::filesystem::path> desktop_settings_path() {
  auto base = shell::xdg_base(shell::DirKind::config);
  if (base.empty()) return std::nullopt;
  return base / kIdentifier / "desktop_settings.json";
}

bool parse_desktop_settings(std::string_view text, DesktopSettings& into) {
  // The JSON lexer takes a NUL byte for the end of the text; in a file it is no JSON.
  if (text.find('\0') != std::string_view::npos) return false;
  // With exceptions switched off, bad text gives a discarded value instead of a throw.
  auto v = nlohmann::json::parse(text, nullptr, false);
  if (v.is_discarded()) return false;
  if (!v.is_object()) return true;
  // The type check comes first because get<bool> throws on a member of another type, such as a
  // number; such a member is ignored.
  if (auto it = v.find("close_to_tray"); it != v.end() && it->is_boolean())
    into.close_to_tray = it->get<bool>();
  if (auto it = v.find("start_minimized"); it != v.end() && it->is_boolean())
    into.start_minimized = it->get<bool>();
  return true;
}

std::string format_desktop_settings(const DesktopSettings& s) {
  nlohmann::ordered_json j;
  j["close_to_tray"] = s.close_to_tray;
  j["start_minimized"] = s.start_minimized;
  return j.dump(2);
}

std::expected<void, std::string> write_desktop_settings(const std::filesystem::path& path,
                                                        const DesktopSettings& s) {
  // The configuration folder is ours: created private like the other per-user folders.
  if (path.parent_path() == shell::xdg_base(shell::DirKind::config) / kIdentifier) {
    SHELL_TRY(shell::private_dir(shell::DirKind::config, kIdentifier));
  } else {
    std::error_code ec;
    // The error is dropped here because the write below fails and reports it if the folder is
    // missing.
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  return shell::write_file_atomic(path, format_desktop_settings(s), 0644,
                                  shell::LinkPolicy::follow);
}

void load_desktop_settings() {
  auto path = desktop_settings_path();
  if (!path) return;
  auto text = shell::read_file(*path, kDesktopSettingsMaxBytes);
  if (!text) return;
  // Starting from the live values lets a file with only one of the members leave the other switch
  // unchanged.
  DesktopSettings s{CLOSE_TO_TRAY.load(std::memory_order_relaxed),
                    START_MINIMIZED.load(std::memory_order_relaxed)};
  if (!parse_desktop_settings(*text, s)) return;
  CLOSE_TO_TRAY.store(s.close_to_tray, std::memory_order_relaxed);
  START_MINIMIZED.store(s.start_minimized, std::memory_order_relaxed);
  std::printf("[Desktop] Loaded settings: close_to_tray=%s, start_minimized=%s\n",
              s.close_to_tray ? "true" : "false", s.start_minimized ? "true" : "false");
  std::fflush(stdout);
}

void save_desktop_settings() {
  auto path = desktop_settings_path();
  if (!path) return;
  DesktopSettings s{CLOSE_TO_TRAY.load(std::memory_order_relaxed),
                    START_MINIMIZED.load(std::memory_order_relaxed)};
  if (auto r = write_desktop_settings(*path, s); !r) {
    std::fprintf(stderr, "[Desktop] Saving settings failed: %s\n", r.error().c_str());
    std::fflush(stderr);
  }
}

namespace {

void append_escaped(std::string& out, std::string_view s) {
  char buf[16];
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7f) {
      std::snprintf(buf, sizeof buf, "\\u{%x}", c);
      out += buf;
    } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
      // C1 controls (U+0080..U+009F) are escaped like the C0 ones.
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned char>(s[i + 1]));
      out += buf;
      ++i;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

}  // namespace

// An empty list gives [], and the two arguments a and b"c give ["a", "b\"c"].
std::string format_argv(const std::vector<std::string>& argv) {
  std::string out = "[";
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i) out += ", ";
    out.push_back('"');
    append_escaped(out, argv[i]);
    out.push_back('"');
  }
  out.push_back(']');
  return out;
}

}  // namespace corvel
