/*
 * Maps the member names of a received manifest to the cases its reader switches on, and words the
 * fault of a bad summary.
 */
#include "app/sync/manifest/manifest_keys.h"

#include "app/sync/exchange/sync_kinds.h"

namespace ManifestKeys {

Member memberOf(std::string_view key)
{
    if (key == "uuid")
        return Member::Uuid;
    if (key == "hlc")
        return Member::Hlc;
    if (key == "h")
        return Member::H;
    if (key == "updated_at")
        return Member::UpdatedAt;
    return Member::Other;
}

int kindOf(std::string_view key)
{
    for (size_t k = 0; k < SyncKinds::all().size(); ++k) {
        if (key == SyncKinds::all()[k].rowsKey)
            return int(k);
    }
    return -1;
}

// Needs a real place in SyncKinds::all(): the -1 of kindOf would turn into a huge index.
std::string noUuid(int kind)
{
    return std::string("a summary of ") + SyncKinds::all()[size_t(kind)].rowsKey + " has no uuid";
}

} // namespace ManifestKeys
