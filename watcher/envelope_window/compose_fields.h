// What the Compose Message dialog shows in its To and Cc fields and what it reads back from them.
#pragma once

#include <string>
#include <vector>

#include "message_summary.h"

namespace tw {

// The addresses of the recipients of these kinds, in list order, joined by "; ".
std::string RecipientField(const std::vector<CMailAddress>& recipients, std::initializer_list<int> kinds);

// Appends the recipients typed into a To or Cc field: blanks are dropped wherever they stand,
// "," and ";" end an address, empty addresses are skipped and each is kept whole (sending
// refuses one longer than servers take). The recipients get this kind and no display name.
void AppendRecipientField(std::vector<CMailAddress>& recipients, const std::string& field, int kind);

}  // namespace tw
