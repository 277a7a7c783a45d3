/*
 * Makes every attempt to start TLS fail at once with a connect error saying TLS is unavailable.
 */
#include "tls_layer.h"

namespace tw {

std::unique_ptr<CByteStream> StartSystemTls(std::unique_ptr<CByteStream>, const CTlsOptions&) {
  throw CSocketException(CSocketException::kConnect, "TLS is not available in this build of Tidewatch.");
}

}  // namespace tw
