#pragma once
// The detectable-games database: compiled into the program, parsed once on first use.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvel::process_scanner {

// Hash and equality that let the maps be searched with a std::string_view.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// One game.
struct App {
  std::string n;                 // display name
  std::optional<std::string> i;  // icon hash
  std::optional<std::string> c;  // cover hash
  std::optional<std::string> s;  // Steam app id, exactly as stored
};

// (pattern, app id)
using ExeEntry = std::pair<std::string, std::string>;
// executable file name -> entries in file order
using ExeTable = StringMap<std::vector<ExeEntry>>;

struct Db {
  StringMap<App> apps;      // app id -> game
  StringMap<ExeTable> exe;  // platform key ("win32", "darwin", "linux") -> table
};

// Reads a database text. Any fault in the text gives an empty database.
Db load_db(std::string_view text);

// The text compiled into the program, byte for byte.
std::string_view embedded_db_text();

// The shared database, loaded from the compiled-in text on the first call.
const Db& db();

}  // namespace corvel::process_scanner
