#pragma once

#include <QString>

// Where an editor's saves stand, for its status text.
struct SaveStatus {
    // What is on screen is not all stored yet: an edit waits for its save,
    // or a save runs.
    bool saving = false;
    // The last save failed and none has worked since: what is on screen may
    // not be stored.
    bool failed = false;
    // Local time of the last save that worked, "HH:mm:ss"; empty before it.
    QString savedTime{};
};

// A memo editor's status: "保存失败" after a failed save until one works,
// else "保存中…" while saving, else "已保存 " and the time of the last save,
// else "已同步" (English: "Save failed", "Saving…", "Saved ", "Synced").
QString memoStatusText(const SaveStatus &status);

// A mind-map editor's status: as memoStatusText, but "思维导图"/"Mind Map"
// before any save.
QString mindMapStatusText(const SaveStatus &status);

// A document editor's status, N being the code points of source: "保存失败 ·
// N 字" after a failed save until one works; "保存中…" while saving; after a
// save "已保存 " + time + " · " + N + " 字"; before any save N + " 字"
// (English "Save failed · N chars", "Saving…", "Saved … · N chars",
// "N chars").
QString docStatusText(const SaveStatus &status, const QString &source);
// The same for a source of codePoints code points, counted by the caller.
QString docStatusText(const SaveStatus &status, qsizetype codePoints);

// The text of the message shown when a save was lost: "保存失败："/"Save
// failed: " and the cause.
QString saveFailedMessage(const QString &cause);
