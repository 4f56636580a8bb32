#include "app/common/tr.h"

namespace {
// Chinese until the interface language is loaded.
bool g_english = false;
} // namespace

QString trPair(const QString &zh, const QString &en)
{
    return g_english ? en : zh;
}

bool isEnglishShown()
{
    return g_english;
}

void setEnglishShown(bool english)
{
    g_english = english;
}
