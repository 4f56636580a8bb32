#pragma once

#include "app/common/tr.h"

// Shows the interface in English or Chinese while it lives, then puts back
// what was shown before.
class ShownLanguage {
public:
    explicit ShownLanguage(bool english)
        : m_previous(isEnglishShown())
    {
        setEnglishShown(english);
    }
    ~ShownLanguage() { setEnglishShown(m_previous); }
    Q_DISABLE_COPY_MOVE(ShownLanguage)

private:
    bool m_previous;
};
