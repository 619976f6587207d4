#pragma once
// UTF-8 checks and lossy decoding. Internal to the integrations.
#include <string>
#include <string_view>

namespace corvel::integrations::utf8 {

bool valid(std::string_view bytes);
// Invalid sequences become U+FFFD.
std::string lossy(std::string_view bytes);

}  // namespace corvel::integrations::utf8
