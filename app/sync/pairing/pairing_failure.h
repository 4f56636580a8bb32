#pragma once

#include <QString>

// Why a pairing ended without a pair, in texts for the user, and the code
// the answering device sends for it.
namespace PairingFailure {

// The error code of the answer to "/pair/request" when the answering
// device could not keep the pair secret in its keyring.
inline constexpr const char *keyringCode = "keyring";

// This device's keyring did not take the pair secret.
QString ownKeyring();
// The other device's keyring did not take it (its answer said so).
QString peerKeyring();

} // namespace PairingFailure
