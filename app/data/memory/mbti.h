#pragma once

#include <QList>
#include <QString>

// The four temperament groups of the sixteen MBTI personas, in the order the
// persona picker shows them.
enum class MbtiFamily { Analyst, Diplomat, Sentinel, Explorer };

// The picker's group label: "分析家 · NT"/"Analyst · NT" and so on, in the
// interface language.
QString mbtiFamilyLabel(MbtiFamily family);

// One of the sixteen persona profiles: a baseline hint of how the user likes
// to communicate and think, quoted to coding agents and shown by the memory
// screens. Every text exists in Chinese and English.
struct MbtiProfile {
    QString code; // four capital letters, e.g. "INTJ"
    QString titleZh;
    QString titleEn;
    MbtiFamily family = MbtiFamily::Analyst;
    QString taglineZh; // two short phrases joined by " · "
    QString taglineEn;
    QString agentHintZh; // one sentence for agents
    QString agentHintEn;

    // The Chinese or English text by the interface language.
    QString title() const;
    QString tagline() const;
    QString agentHint() const;
};

// The sixteen profiles, four per family, families in enumeration order.
const QList<MbtiProfile> &mbtiProfiles();

// The profile whose code equals code trimmed and upper-cased, or null when
// code is not exactly four characters after trimming or names no profile.
// The pointer stays valid for the life of the process.
const MbtiProfile *mbtiByCode(const QString &code);

// The profiles of one family in list order.
QList<MbtiProfile> mbtiByFamily(MbtiFamily family);
