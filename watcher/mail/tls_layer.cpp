/*
 * Builds the connect-kind socket error for a rejected certificate, its text naming server, problem
 * and fingerprint, keeping the details for Problem().
 */
#include "tls_layer.h"

#include <utility>

namespace tw {

CCertificateException::CCertificateException(CCertificateProblem problem)
    : CSocketException(kConnect, "The certificate of " + problem.server + " is not accepted: " +
                                     problem.problem + " (SHA-256 " + problem.fingerprint + ")"),
      m_problem(std::move(problem)) {}

}  // namespace tw
