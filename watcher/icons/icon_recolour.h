// The colour override of the tray images on device-independent pixels: one colour is painted
// over with another wherever the image is opaque. Portable, so the rules of every pixel
// format are tested without a display of that depth.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tw {

// Pixels as GetDIBits gives them: rows of `stride` bytes, bottom-up or not (rows are
// independent). colour and mask are in the same format; mask pixels that are white mark the
// transparent pixels, which keep their colour. Formats of 16 bits are 5-5-5. Colours are
// Windows colour values (red in the low byte). Returns the number of pixels replaced.
std::size_t RecolourPixels(int bitsPerPixel, std::uint8_t* colour, const std::uint8_t* mask, int width,
                           int height, std::size_t stride, std::uint32_t from, std::uint32_t to);

// For 8 bits and fewer the colour table changes, not the pixels. table holds `count` entries
// of blue, green, red, reserved. The first entry is never changed: a table entry cannot be
// told apart by the mask, and the transparent pixels of palette images use the first one,
// which must stay as it is for them to stay transparent. Returns the number of entries
// replaced.
std::size_t RecolourColourTable(std::uint8_t* table, std::size_t count, std::uint32_t from, std::uint32_t to);

// A colour in 5-5-5 form, each component losing its low three bits.
std::uint16_t ReduceTo555(std::uint32_t colour);

}  // namespace tw
