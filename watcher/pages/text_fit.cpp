/*
 * Builds the refusal text naming the record's TextLimit for a capacity.
 */
#include "text_fit.h"

namespace tw {

std::string TextTooLongMessage(std::size_t capacity) {
  return "This text is too long: it may hold at most " + std::to_string(TextLimit(capacity)) + " characters.";
}

}  // namespace tw
