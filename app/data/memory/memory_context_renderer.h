#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"

#include <QList>
#include <QString>

// The personal memory as Markdown for coding agents: an index of the scenes
// ("MEMORY.md" of the mirror, linking "memory/<slug>.md") and one text per
// scene. Pure functions of their arguments and of the interface language:
// fixed texts, scene names and summaries come out in Chinese or English.
class MemoryContextRenderer {
public:
    // The index of scenes (the live scenes in list order): general scenes,
    // then custom ones, each line with the scene's number of active cards and
    // its summary on one line.
    static QString renderIndex(const QList<MemoryScene> &scenes);

    // One scene with its active cards in the order given, grouped by kind;
    // cards in any other status are left out. With includeFrontmatter the
    // text opens with a YAML block of uuid (only when well-formed), slug
    // (quoted when it holds control or bidi characters), stored name,
    // category and updated_at (local time, "2025-03-07T09:05:00.000").
    static QString renderScene(const MemoryScene &scene, const QList<MemoryItem> &items,
                               bool includeFrontmatter = false);

    // text as a double-quoted YAML scalar on one line: backslashes doubled,
    // double quotes escaped, line breaks and tabs turned into blanks, other
    // control characters and bidi controls dropped (controlFreeText).
    static QString yamlEscape(const QString &text);
};
