/*
 * Turns a shortcut text into an X11 keysym and a modifier mask. The parser cuts the text at plus
 * signs and sorts each token into modifier or key, and keysym_of maps the key through character
 * rules, function-key arithmetic and a name table. A successful result has exactly one key, and
 * that key is the last token. Failures come back as a message in the unexpected side, and no state
 * is kept between calls.
 */
#include "global-shortcut/accelerator.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace shell {
namespace {

// These bits must stay equal to the X11 masks: they go to XGrabKey unchanged, and on_key finds a
// hotkey by the same bits of an event's state.
constexpr unsigned kShift = 1, kControl = 4, kAlt = 8, kSuper = 64;

// The unsigned char parameter matters, because std::tolower is undefined for negative char values
// such as non-ASCII bytes.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Letters and digits have keysyms equal to their ASCII codes, so "K" and "KeyK" both give 0x6b,
// the lower-case letter.
std::expected<unsigned long, std::string> keysym_of(std::string_view key) {
  const std::string k = lower(key);
  if (k.size() == 1 && std::isalpha(static_cast<unsigned char>(k[0]))) return k[0];
  if (k.size() == 4 && k.starts_with("key") && std::isalpha(static_cast<unsigned char>(k[3])))
    return k[3];
  if (k.size() == 1 && std::isdigit(static_cast<unsigned char>(k[0]))) return k[0];
  if (k.size() == 6 && k.starts_with("digit") && std::isdigit(static_cast<unsigned char>(k[5])))
    return k[5];
  if (k.size() == 7 && k.starts_with("numpad") && std::isdigit(static_cast<unsigned char>(k[6])))
    return 0xffb0 + (k[6] - '0');
  // The length test leaves a lone "f" to the letter rule. The number must use up the whole rest of
  // the token, so "f1x" falls through to the table. F13 gives 0xffbe + 12 = 0xffca.
  if (k.size() >= 2 && k[0] == 'f') {
    int n = 0;
    auto [p, ec] = std::from_chars(k.data() + 1, k.data() + k.size(), n);
    if (ec == std::errc() && p == k.data() + k.size() && n >= 1 && n <= 24) return 0xffbe + (n - 1);
  }
  // Names here must be in lower case, since they are compared with the lowered key.
  static const std::pair<std::string_view, unsigned long> named[] = {
      {"backquote", 0x60},
      {"`", 0x60},
      {"space", 0x20},
      {"enter", 0xff0d},
      {"return", 0xff0d},
      {"escape", 0xff1b},
      {"esc", 0xff1b},
      {"tab", 0xff09},
      {"backspace", 0xff08},
      {"delete", 0xffff},
      {"insert", 0xff63},
      {"home", 0xff50},
      {"end", 0xff57},
      {"pageup", 0xff55},
      {"pagedown", 0xff56},
      {"up", 0xff52},
      {"arrowup", 0xff52},
      {"down", 0xff54},
      {"arrowdown", 0xff54},
      {"left", 0xff51},
      {"arrowleft", 0xff51},
      {"right", 0xff53},
      {"arrowright", 0xff53},
      {"minus", 0x2d},
      {"-", 0x2d},
      {"equal", 0x3d},
      {"=", 0x3d},
      {"bracketleft", 0x5b},
      {"bracketright", 0x5d},
      {"backslash", 0x5c},
      {"semicolon", 0x3b},
      {"quote", 0x27},
      {"comma", 0x2c},
      {"period", 0x2e},
      {"slash", 0x2f},
      {"printscreen", 0xff61},
      {"pause", 0xff13},
      {"scrolllock", 0xff14},
  };
  for (const auto& [name, sym] : named)
    if (k == name) return sym;
  return std::unexpected("unknown key " + std::string(key));
}

}  // namespace

// "CommandOrControl+K" gives modifiers 4 and keysym 0x6b.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  Accelerator a;
  bool have_key = false;
  std::string_view rest = text;
  while (true) {
    auto plus = rest.find('+', 1);  // a leading "+" would be the key itself
    std::string_view token = rest.substr(0, plus);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    // Catches empty input as well as a trailing plus: "Ctrl+" leaves an empty rest for the second
    // round.
    if (token.empty()) return std::unexpected("invalid shortcut " + std::string(text));
    const std::string t = lower(token);
    unsigned mod = 0;
    if (t == "shift")
      mod = kShift;
    else if (t == "control" || t == "ctrl" || t == "commandorcontrol" || t == "cmdorctrl")
      mod = kControl;
    else if (t == "alt" || t == "option")
      mod = kAlt;
    else if (t == "super" || t == "meta" || t == "command" || t == "cmd")
      mod = kSuper;
    if (mod) {
      // A modifier with no plus after it ends the text, so "K+Shift" fails here even though a key
      // was seen.
      if (plus == std::string_view::npos)
        return std::unexpected("shortcut without a key: " + std::string(text));
      a.modifiers |= mod;
    } else {
      if (have_key) return std::unexpected("shortcut with two keys: " + std::string(text));
      auto sym = keysym_of(token);
      if (!sym) return std::unexpected(sym.error());
      a.keysym = *sym;
      have_key = true;
    }
    if (plus == std::string_view::npos) break;
    rest = rest.substr(plus + 1);
  }
  if (!have_key) return std::unexpected("shortcut without a key: " + std::string(text));
  return a;
}

}  // namespace shell
