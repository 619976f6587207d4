// Packed event batches: what is packed, and that a packed batch gives back the text exactly.
#include <gtest/gtest.h>
#include <lz4.h>

#include <cstdint>
#include <random>
#include <string>

#include "batch_pack.hpp"

namespace shell {
namespace {

// Reverses the packed form: four bytes of text length, lowest byte first, then a raw LZ4 block.
// LZ4 blocks do not record their unpacked size, hence the prefix; bytes 10 27 00 00 in hex mean
// 10000.
std::string unpack(const std::string& block) {
  EXPECT_GE(block.size(), 4u);
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[i])) << (8 * i);
  std::string out(size, '\0');
  const int n = LZ4_decompress_safe(block.data() + 4, out.data(),
                                    static_cast<int>(block.size() - 4), static_cast<int>(size));
  // LZ4 returns a negative number for a malformed block, so this also catches damage, not just a
  // wrong length.
  EXPECT_EQ(n, static_cast<int>(size));
  return out;
}

// Printable ASCII from 33 to 126. The fixed seed gives the same text on every run, since the
// standard defines the output of mt19937.
std::string noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, ' ');
  for (auto& c : s) c = static_cast<char>(33 + gen() % 94);
  return s;
}

TEST(BatchPack, PackedBatchesGiveBackTheirTextExactly) {
  std::string flood = "[";
  for (int i = 0; i < 256; ++i) {
    if (i) flood += ',';
    flood += R"({"integrationId":"cs2","payload":{"map":{"round":)" + std::to_string(i % 30) +
             R"(},"provider":{"timestamp":)" + std::to_string(1700000000 + i) + "}}}";
  }
  flood += ']';
  std::string words;
  while (words.size() < 20000) words += "héllo wörld 😀 中文 " + std::to_string(words.size());
  const std::string cases[] = {
      flood, std::string(60000, 'a'),     noise(3000, 1) + std::string(6000, 'x'),
      words, std::string(kPackFrom, 'z'),
  };
  for (const auto& text : cases) {
    const auto packed = pack_batch(text);
    ASSERT_TRUE(packed) << text.substr(0, 40);
    // Base64 makes 4 characters of 3 bytes, so a 9000-byte text packed into 6750 bytes would gain
    // nothing.
    EXPECT_LT(base64_size(packed->size()), text.size());
    EXPECT_EQ(unpack(*packed), text) << text.substr(0, 40);
  }
}

// kPackFrom is the first length that is packed: one byte less is refused here, while exactly
// kPackFrom is packed above.
TEST(BatchPack, ShortOrIncompressibleBatchesGoAsTheyAre) {
  EXPECT_FALSE(pack_batch(""));
  EXPECT_FALSE(pack_batch(std::string(kPackFrom - 1, 'z')));
  EXPECT_FALSE(pack_batch(noise(20000, 2)));
}

}  // namespace
}  // namespace shell
