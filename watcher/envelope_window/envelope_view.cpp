#include "envelope_view.h"

namespace tw {

const char* EnvelopeColumnCaption(int dataColumn) {
  static const char* const kCaptions[kEnvelopeDataColumns] = {"Account", "From", "Subject", "Received", "Size"};
  return dataColumn >= 0 && dataColumn < kEnvelopeDataColumns ? kCaptions[dataColumn] : "";
}

}  // namespace tw
