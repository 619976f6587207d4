// Packed event batches: what is packed, and that a packed batch gives back the text exactly.
#include <gtest/gtest.h>
#include <lz4.h>

#include <cstdint>
#include <random>
#include <string>

#include "batch_pack.hpp"

namespace shell {
namespace {

std::string unbase64(std::string_view in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::string out;
  std::uint32_t bits = 0;
  int have = 0;
  for (char c : in) {
    const int v = value(c);
    if (v < 0) break;  // '=' ends it
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if ((have += 6) >= 8) out += static_cast<char>((bits >> (have -= 8)) & 0xff);
  }
  return out;
}

std::string unpack(const std::string& packed) {
  const std::string block = unbase64(packed);
  EXPECT_GE(block.size(), 4u);
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[i])) << (8 * i);
  std::string out(size, '\0');
  const int n = LZ4_decompress_safe(block.data() + 4, out.data(),
                                    static_cast<int>(block.size() - 4), static_cast<int>(size));
  EXPECT_EQ(n, static_cast<int>(size));
  return out;
}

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
    EXPECT_LT(packed->size(), text.size());
    EXPECT_EQ(packed->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(unpack(*packed), text) << text.substr(0, 40);
  }
}

TEST(BatchPack, ShortOrIncompressibleBatchesGoAsTheyAre) {
  EXPECT_FALSE(pack_batch(""));
  EXPECT_FALSE(pack_batch(std::string(kPackFrom - 1, 'z')));
  EXPECT_FALSE(pack_batch(noise(20000, 2)));
}

}  // namespace
}  // namespace shell
