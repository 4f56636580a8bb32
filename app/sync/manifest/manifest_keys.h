#pragma once

#include <string>
#include <string_view>

// The names the readers of a received manifest look for, and the texts of
// their faults.
namespace ManifestKeys {

// The members of a summary that are read; any other is passed over.
enum class Member { Uuid, Hlc, H, UpdatedAt, Other };

Member memberOf(std::string_view key);
// The place in SyncKinds::all() of the kind whose summary list key names,
// or -1.
int kindOf(std::string_view key);

inline constexpr const char *notAnObject = "body is not a JSON object";
// A summary of the kind at that place that is no object with a text "uuid".
std::string noUuid(int kind);

} // namespace ManifestKeys
