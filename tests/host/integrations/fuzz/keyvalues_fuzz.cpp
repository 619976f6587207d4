// libFuzzer target for the KeyValues reader.
#include "fuzz_bodies.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return corvel::integrations::fuzz::keyvalues(data, size);
}
