#pragma once

#include "app/data/notes/note.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// The sidebar's display rules, free of widgets: which navigation entries are
// shown and which one is chosen, the relative-time texts of the sync row and
// the drop rule of the "Articles" entry. Texts follow the interface language
// at the moment of the call.
class SidebarRules {
public:
    SidebarRules() = delete;

    // The four note counts over all live notes.
    struct Counts {
        int all = 0;
        int memo = 0;
        int article = 0; // documents without a Space
        int mindMap = 0;
    };

    // One navigation entry; kind none stands for All.
    struct NavEntry {
        QString label;
        std::optional<NoteKind> kind;
        int count = 0;
        bool active = false;

        bool operator==(const NavEntry &) const = default;
    };

    // All, Shining, Articles, and Mind Maps only while there is at least one.
    // An entry is active when neither a Space nor a memory scene is selected
    // and the kind filter equals its kind (none = All).
    static QList<NavEntry> navEntries(const Counts &counts, const std::optional<NoteKind> &kindFilter,
                                      bool spaceSelected, bool sceneSelected);

    // The "Articles" entry takes only documents that belong to a Space.
    static bool canDropNoteToStandalone(const Note &note);

    // How long ago momentMs was, as of nowMs: "Just now" under a minute (and
    // for moments in the future), then whole minutes, whole hours below a
    // day, whole days.
    static QString ago(qint64 momentMs, qint64 nowMs);
    // "LAN Sync" before any exchange, else "Sync · " and ago().
    static QString syncLabel(const std::optional<qint64> &lastSyncAt, qint64 nowMs);

    // The height the Spaces and Memory sections give their row lists: 42 % of
    // the middle area, clamped to 112 … 224 px.
    static int sectionRowsMaxHeight(int middleHeight);
};
