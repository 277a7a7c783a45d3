// What a page says when a text is longer than its record keeps. Edits are limited to the
// record's TextLimit, so only a text put there another way (a list, a chooser, an import)
// meets this refusal; a page never cuts what it was given.
#pragma once

#include <cstddef>
#include <string>

#include "settings_record.h"

namespace tw {

// "This text is too long: it may hold at most N characters."
std::string TextTooLongMessage(std::size_t capacity);

}  // namespace tw
