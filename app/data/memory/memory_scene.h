#pragma once

#include "app/common/result.h"

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

// Where a memory scene comes from: the seeded, general ones or the user's own.
// Stored by name; an unknown or empty name reads as custom.
enum class MemorySceneCategory { General, Custom };

// "general", "custom"
QString memorySceneCategoryName(MemorySceneCategory category);
MemorySceneCategory memorySceneCategoryFromName(const QString &name);
// "通用场景"/"General", "特定场景"/"Specific" in the interface language.
QString memorySceneCategoryLabel(MemorySceneCategory category);

// One topic of the personal memory (profile, reading, writing, or the user's
// own) as read from table memory_scenes. Text fields whose column is NULL
// read as empty text.
struct MemoryScene {
    QString uuid{};
    QString name{};
    QString slug{};
    MemorySceneCategory category = MemorySceneCategory::Custom;
    QString icon{}; // an icon key; "auto_awesome" when the column is NULL
    QString summary{};
    QString mbti{}; // a persona code, or empty
    qint64 updatedAt = 0;
    int activeCount = 0;  // live active cards
    int pendingCount = 0; // live cards an agent proposed, awaiting approval

    // The stored name, except that an English interface shows the names of
    // the seeded scenes translated ("阅读" reads "Reading").
    QString displayName() const;
    // The stored summary, except that an English interface shows the seeded
    // summaries translated. Compared exactly.
    QString displaySummary() const;

    // The scene of a memory_scenes row (column name -> value; SQL NULL is a
    // null QVariant) with its card counts. Fails when created_at or
    // updated_at is missing or not an integer, or the id is not an integer.
    static Result<MemoryScene> fromRow(const QVariantMap &row, int activeCount = 0, int pendingCount = 0);
};
