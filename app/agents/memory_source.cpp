/*
 * Picks a bilingual label for each kind of memory source and shortens a source's path for display
 * through the home folder helper.
 */
#include "app/agents/memory_source.h"

#include "app/agents/home_folder.h"
#include "app/common/tr.h"

using namespace Qt::StringLiterals;

QString memorySourceKindLabel(MemorySourceKind kind)
{
    switch (kind) {
    case MemorySourceKind::Rules:
        return trPair(u"规则与 Memory"_s, u"Rules & Memory"_s);
    case MemorySourceKind::Conversations:
        return trPair(u"历史对话与产物"_s, u"Conversations & Artifacts"_s);
    case MemorySourceKind::Tessaline:
        // Leaves the switch, so the final return serves the library and a value outside the
        // enumerators.
        break;
    }
    return trPair(u"Tessaline 本库"_s, u"Tessaline Library"_s);
}

QString DetectedMemorySource::display() const
{
    return homeRelativeDisplay(path);
}
