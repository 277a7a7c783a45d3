/*
 * Replaces one colour with another in raw device-independent pixel rows, or in a palette's
 * entries. Pixels that the mask marks as transparent are skipped. Colours arrive as Windows values
 * with red in the low byte, while pixels and table entries are stored as blue, green, red. The
 * three helpers pull out the channels so each byte can be compared in place. For 16-bit images
 * both sides are compared after reduction to 5-5-5.
 */
#include "icon_recolour.h"

namespace tw {

namespace {

std::uint8_t Red(std::uint32_t c) {
  return static_cast<std::uint8_t>(c & 0xFF);
}
std::uint8_t Green(std::uint32_t c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
std::uint8_t Blue(std::uint32_t c) {
  return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

}  // namespace

// Example: silver has 0xC0 in each channel, which becomes 24 after the shift, giving
// (24<<10)|(24<<5)|24 = 0x6318.
std::uint16_t ReduceTo555(std::uint32_t colour) {
  return static_cast<std::uint16_t>(((Red(colour) >> 3) << 10) | ((Green(colour) >> 3) << 5) |
                                    (Blue(colour) >> 3));
}

std::size_t RecolourPixels(int bitsPerPixel, std::uint8_t* colour, const std::uint8_t* mask, int width,
                           int height, std::size_t stride, std::uint32_t from, std::uint32_t to) {
  std::size_t replaced = 0;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = colour + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* maskRow = mask + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // Other depths match neither branch, so nothing changes and the count stays 0.
      if (bitsPerPixel == 32 || bitsPerPixel == 24) {
        // Blue, green, red; a fourth byte (alpha) is left as it is.
        const std::size_t at = static_cast<std::size_t>(x) * (bitsPerPixel / 8);
        std::uint8_t* p = row + at;
        const std::uint8_t* m = maskRow + at;
        // Only a mask that is white in all three colour bytes counts as transparent; the mask's
        // fourth byte is not looked at.
        if (m[0] == 0xFF && m[1] == 0xFF && m[2] == 0xFF) continue;
        if (p[0] != Blue(from) || p[1] != Green(from) || p[2] != Red(from)) continue;
        p[0] = Blue(to);
        p[1] = Green(to);
        p[2] = Red(to);
        ++replaced;
      } else if (bitsPerPixel == 16) {
        const std::size_t at = static_cast<std::size_t>(x) * 2;
        std::uint8_t* p = row + at;
        // A little-endian 16-bit pixel; its top bit is masked off so that it never affects the
        // match.
        const unsigned pixel = (p[0] | (p[1] << 8)) & 0x7FFF;
        const unsigned maskPixel = (maskRow[at] | (maskRow[at + 1] << 8)) & 0x7FFF;
        if (maskPixel == 0x7FFF || pixel != ReduceTo555(from)) continue;
        const std::uint16_t value = ReduceTo555(to);
        p[0] = static_cast<std::uint8_t>(value & 0xFF);
        p[1] = static_cast<std::uint8_t>(value >> 8);
        ++replaced;
      }
    }
  }
  return replaced;
}

std::size_t RecolourColourTable(std::uint8_t* table, std::size_t count, std::uint32_t from,
                                std::uint32_t to) {
  std::size_t replaced = 0;
  // Starts at entry 1 so that entry 0 is kept; with a count of 0 or 1 nothing changes. The
  // reserved fourth byte of each entry is never touched.
  for (std::size_t i = 1; i < count; ++i) {
    std::uint8_t* e = table + i * 4;
    if (e[0] != Blue(from) || e[1] != Green(from) || e[2] != Red(from)) continue;
    e[0] = Blue(to);
    e[1] = Green(to);
    e[2] = Red(to);
    ++replaced;
  }
  return replaced;
}

}  // namespace tw
