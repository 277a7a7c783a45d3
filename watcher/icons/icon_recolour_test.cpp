/*
 * Checks the recolouring rules on tiny hand-made buffers: the supported depths on rows of two
 * pixels, the 5-5-5 reduction, row stepping by stride, and the colour table's kept first entry.
 * Every case replaces silver with red and also checks how many pixels or entries changed.
 */
#include "icon_recolour.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {

namespace {

constexpr std::uint32_t kSilver = 0x00C0C0C0;
constexpr std::uint32_t kRed = 0x000000FF;
// Written as a Windows colour value, so in reduced form blue 16 lands in the low five bits and
// green 16 in the middle ones: 0x0210.
constexpr std::uint32_t kTeal = 0x00808000;  // blue 0x80, green 0x80

struct PixelCase {
  const char* name;
  int bits;
  std::vector<std::uint8_t> colour;  // two pixels in one row
  std::vector<std::uint8_t> mask;
  std::vector<std::uint8_t> expected;
  std::size_t replaced;
};

}  // namespace

TEST(IconRecolour, ReplacesOpaquePixelsOfTheColourInEveryDepth) {
  // In the first case the second pixel differs only in red (0xC1), and that is enough to keep it.
  // In the second case the white mask keeps the first pixel, even though its alpha is zero.
  const std::vector<PixelCase> cases = {
      {"32 bits keep their alpha",
       32,
       {0xC0, 0xC0, 0xC0, 0xFF, 0xC0, 0xC0, 0xC1, 0xFF},
       {0, 0, 0, 0, 0, 0, 0, 0},
       {0x00, 0x00, 0xFF, 0xFF, 0xC0, 0xC0, 0xC1, 0xFF},
       1},
      {"32 bits under a white mask stay",
       32,
       {0xC0, 0xC0, 0xC0, 0x00, 0xC0, 0xC0, 0xC0, 0xFF},
       {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
       {0xC0, 0xC0, 0xC0, 0x00, 0x00, 0x00, 0xFF, 0xFF},
       1},
      {"24 bits",
       24,
       {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},
       {0, 0, 0, 0xFF, 0xFF, 0xFF},
       {0x00, 0x00, 0xFF, 0xC0, 0xC0, 0xC0},
       1},
      // Silver is 6318 in 5-5-5 form, red 7C00; a mask pixel of 7FFF is white.
      {"16 bits compare in 5-5-5 form",
       16,
       {0x18, 0x63, 0x18, 0x63},
       {0x00, 0x00, 0xFF, 0x7F},
       {0x00, 0x7C, 0x18, 0x63},
       1},
  };
  for (const PixelCase& c : cases) {
    std::vector<std::uint8_t> colour = c.colour;
    // One row two pixels wide, with the whole buffer as its stride.
    const std::size_t replaced =
        RecolourPixels(c.bits, colour.data(), c.mask.data(), 2, 1, colour.size(), kSilver, kRed);
    EXPECT_EQ(colour, c.expected) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

TEST(IconRecolour, ReducesColoursByDroppingTheLowBits) {
  EXPECT_EQ(ReduceTo555(kSilver), 0x6318);
  // 0xC7 and 0xC0 differ only in the three bits that are dropped, so both reduce to the same
  // value.
  EXPECT_EQ(ReduceTo555(0x00C7C7C7), 0x6318);
  EXPECT_EQ(ReduceTo555(kRed), 0x7C00);
  EXPECT_EQ(ReduceTo555(kTeal), 0x0210);
}

TEST(IconRecolour, RowsAreWalkedByTheirStride) {
  // 24 bits, one pixel wide, rows padded to four bytes: the padding byte is never a pixel.
  std::vector<std::uint8_t> colour = {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0};
  const std::vector<std::uint8_t> mask(8, 0);
  // A stride of 4 moves the second row past the padding byte at offset 3, which keeps its 0xC0.
  EXPECT_EQ(RecolourPixels(24, colour.data(), mask.data(), 1, 2, 4, kSilver, kRed), 2u);
  EXPECT_EQ(colour, (std::vector<std::uint8_t>{0, 0, 0xFF, 0xC0, 0, 0, 0xFF, 0xC0}));
}

TEST(IconRecolour, ColourTableKeepsItsFirstEntry) {
  // Entries: silver, black, silver, teal.
  std::vector<std::uint8_t> table = {0xC0, 0xC0, 0xC0, 0, 0, 0, 0, 0, 0xC0, 0xC0, 0xC0, 0, 0x80, 0x80, 0, 0};
  // Only entry 2 changes. Entry 0 is silver too but is kept, and black and teal do not match.
  EXPECT_EQ(RecolourColourTable(table.data(), 4, kSilver, kRed), 1u);
  EXPECT_EQ(table,
            (std::vector<std::uint8_t>{0xC0, 0xC0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0x80, 0x80, 0, 0}));
}

}  // namespace tw
