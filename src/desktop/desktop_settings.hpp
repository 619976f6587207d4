#pragma once
// The desktop settings file and the small texts of the desktop integration, display-free.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

struct DesktopSettings {
  bool close_to_tray = false;
  bool start_minimized = false;
};

// The file holds two booleans; anything this large is not it.
inline constexpr std::size_t kDesktopSettingsMaxBytes = 4 * 1024 * 1024;

// The configuration folder joined with desktop_settings.json.
std::optional<std::filesystem::path> desktop_settings_path();

// Takes the boolean members of a JSON object into `into`; false when the text is not JSON,
// a NUL byte anywhere included (then `into` is untouched). Any other JSON value parses but changes
// nothing.
bool parse_desktop_settings(std::string_view text, DesktopSettings& into);

// Both members, two-space indented, no newline after the closing brace.
std::string format_desktop_settings(const DesktopSettings& s);

// Writes the file whole, creating the configuration folder 0700.
std::expected<void, std::string> write_desktop_settings(const std::filesystem::path& path,
                                                        const DesktopSettings& s);

// Reads the file into CLOSE_TO_TRAY and START_MINIMIZED; a missing or unreadable file keeps them.
void load_desktop_settings();
// Writes both switches; a failure is reported on standard error.
void save_desktop_settings();

// "[", each argument double-quoted with backslash escapes, ", " between, "]".
std::string format_argv(const std::vector<std::string>& argv);

}  // namespace corvel
