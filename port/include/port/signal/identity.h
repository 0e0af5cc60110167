// Online identities: the signed-in player's tokens per backend project.
#pragma once
#include <string>

namespace krvsignal {
// The access token of the identity of project 0 or 1 (empty when not signed in).
std::string IdentityAccessToken(int project);
}  // namespace krvsignal
