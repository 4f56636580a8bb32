/*
 * Builds the two user texts for a pairing lost to the keyring, each in Chinese and English. The
 * device whose keyring refused shows ownKeyring; the asking device shows peerKeyring when the
 * answer carries keyringCode.
 */
#include "app/sync/pairing/pairing_failure.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

namespace PairingFailure {

QString ownKeyring()
{
    return trPair(u"系统钥匙串已锁定或无法使用，配对密钥没能保存，配对已取消。请解锁钥匙串后重新配对。"_s,
                  u"The system keyring is locked or not available, so the pairing secret could not be stored and "
                  u"the pairing was cancelled. Unlock the keyring and pair again."_s);
}

QString peerKeyring()
{
    return trPair(u"对方设备的系统钥匙串已锁定或无法使用，配对密钥没能保存，配对已取消。请在对方设备上解锁钥匙串后重新配对。"_s,
                  u"The system keyring on the other device is locked or not available, so the pairing secret could "
                  u"not be stored there and the pairing was cancelled. Unlock it on that device and pair again."_s);
}

} // namespace PairingFailure
