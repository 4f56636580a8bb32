#pragma once

#include <QString>

// What a local memory source holds: agents' rule and memory files, their
// past conversations, or the application's own library.
enum class MemorySourceKind { Rules, Conversations, Tessaline };

// "规则与 Memory"/"Rules & Memory", "历史对话与产物"/"Conversations &
// Artifacts", "Tessaline 本库"/"Tessaline Library".
QString memorySourceKindLabel(MemorySourceKind kind);

// One place an outside agent may read from to bootstrap the personal memory.
struct DetectedMemorySource {
    QString id;    // stable key
    QString label; // shown and written into the prompt
    QString path;  // absolute, or for the library a description
    MemorySourceKind kind = MemorySourceKind::Rules;
    bool exists = false;
    QString detail; // what it holds

    // path with the home folder shown as "~".
    QString display() const;
};
