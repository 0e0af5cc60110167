// Placeholders of the online identity store until it lands: nobody is signed in.
#include "port/core/pending.h"
#include "port/signal/identity.h"

namespace krvsignal {
PENDING std::string IdentityAccessToken(int project) { return ""; }
}  // namespace krvsignal
