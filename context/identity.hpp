#pragma once
#include <string_view>

namespace corvel {

// Names the program's per-user folders.
inline constexpr std::string_view kIdentifier = "com.corvel.app";

}  // namespace corvel
