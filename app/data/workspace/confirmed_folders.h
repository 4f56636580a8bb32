#pragma once

#include <QString>

// The workspace folders the user chose or confirmed on this device: the only
// ones linked files may be written back into. A Space's folder is a stored,
// synced value that a peer or the agents' script may set; this list lives in
// the preferences store, which neither synchronisation nor the agents' script
// touches.
//
// Folders are compared as absolute, clean paths (surrounding blanks and a
// trailing separator do not count); a relative or blank path is never
// confirmed.
class ConfirmedFolders {
public:
    static constexpr const char *preferenceKey = "workspace_write_folders";

    static bool contains(const QString &folder);
    // Adds folder to the list; false (and logged) when it is not absolute or
    // the preferences store refused the write.
    static bool confirm(const QString &folder);
};
