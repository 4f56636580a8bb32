#include "app/common/tr.h"

#include <atomic>

namespace {
// Chinese until the interface language is loaded. Atomic because text is
// also built on background threads (the Markdown mirror renders there) while
// the interface thread may switch the language.
std::atomic<bool> g_english = false;
} // namespace

QString trPair(const QString &zh, const QString &en)
{
    return g_english.load(std::memory_order_relaxed) ? en : zh;
}

bool isEnglishShown()
{
    return g_english.load(std::memory_order_relaxed);
}

void setEnglishShown(bool english)
{
    g_english.store(english, std::memory_order_relaxed);
}
