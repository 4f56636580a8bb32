#pragma once

#include <QString>

// The text for the current interface language: the English text when English
// is shown (even when it is empty), otherwise the Chinese one. Reads the
// language on every call, so a text must be built again to follow a change.
// Every visible text is written as such a pair, Chinese first.
QString trPair(const QString &zh, const QString &en);

// Whether English is shown. Only the interface-language setting writes it;
// everything else reads it through trPair.
bool isEnglishShown();
void setEnglishShown(bool english);
