#pragma once

#include "app/engine/g2p/phone_set.h"
#include "app/engine/text/tokenized_text.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Readable forms of a tokenizer result for test expectations.
namespace TokenDescription {

// "<bos> h ə l oʊ1 <sp> ... <eos>": each id's symbol with its stress value
// appended when it is not 0.
inline QString phones(const TokenizedText &tokens)
{
    EXPECT_EQ(tokens.ids.size(), tokens.stress.size());
    QStringList parts;
    for (qsizetype i = 0; i < tokens.ids.size(); ++i) {
        const QString symbol = symbolTable().value(tokens.ids.at(i), QStringLiteral("?"));
        const int stress = tokens.stress.value(i);
        parts.append(stress == 0 ? symbol : symbol + QString::number(stress));
    }
    return parts.join(u' ');
}

// "hello[1,5) world[6,10)": each span's text and id range.
inline QString spans(const TokenizedText &tokens)
{
    QStringList parts;
    for (const WordSpan &span : tokens.words)
        parts.append(QStringLiteral("%1[%2,%3)").arg(span.text).arg(span.start).arg(span.end));
    return parts.join(u' ');
}

} // namespace TokenDescription
