#pragma once
// UTF-8 checks and lossy decoding. Internal to the integrations.
#include <string>
#include <string_view>

namespace corvel::integrations::utf8 {

bool valid(std::string_view bytes);
// Byte length of a White_Space character (tab to CR, space, U+0085, U+00A0, U+1680,
// U+2000..200A, U+2028, U+2029, U+202F, U+205F, U+3000) at bytes[i], or 0.
std::size_t white_space_len(std::string_view bytes, std::size_t i);
// Invalid sequences become U+FFFD.
std::string lossy(std::string_view bytes);

}  // namespace corvel::integrations::utf8
