#pragma once
// The window frame colour, which only another platform draws; the argument is still checked.
#include <expected>
#include <string>

namespace corvel {

// "#rrggbb" after trimming white space and dropping every leading '#'.
std::expected<void, std::string> validate_frame_color(const std::string& color);

}  // namespace corvel
