#pragma once
// The program's window labels. Pages, grants and window look-ups all use these names.
#include <string_view>

namespace corvel {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOverlayLabel = "overlay";
inline constexpr std::string_view kChatOverlayLabel = "chat-overlay";
inline constexpr std::string_view kUpdaterLabel = "updater";

}  // namespace corvel
