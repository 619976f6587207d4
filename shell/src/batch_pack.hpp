#pragma once
// A batch of events on its way to a page, made small. WebKit copies a page call larger than a
// few KiB into a fresh shared-memory region and pages it in at both ends, which costs far more
// per byte than compressing it; a flood's reports are alike, so they pack well.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Batches smaller than this go as they are: WebKit sends them inline.
inline constexpr std::size_t kPackFrom = 4096;

// The text's length (4 bytes, little-endian) and an LZ4 block of it, or nothing when the text
// is short or the block, in base64 as the page takes it, would not be shorter.
std::optional<std::string> pack_batch(std::string_view text);

constexpr std::size_t base64_size(std::size_t bytes) {
  return (bytes + 2) / 3 * 4;
}

// The page's unpacker, a JavaScript function expression `(b64) => string` that throws on a
// damaged batch; the bridge script holds it.
std::string_view unpack_batch_script();

}  // namespace shell
