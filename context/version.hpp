#pragma once

namespace corvel {

// The version the program reports ("1.7.21"). It has a translation unit of its own, so a test
// build links a second program, reporting the next version, from the same objects.
const char* version_text();

}  // namespace corvel
