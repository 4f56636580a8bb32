/*
 * Checks two helpers that prepare text for display. displayText() drops direction and control
 * characters and either folds line breaks into spaces or keeps them as newlines, and
 * plainToolTip() makes markup appear as typed.
 */
#include "app/ui/theme/display_text.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

TEST(DisplayText, RemovesBidiAndControlCharactersAndFoldsLineBreaks)
{
    // The two results differ only in the line break row. There \r\n counts as one break, so
    // "b\r\nc" becomes "b c" with a single space. From an escape sequence only the ESC character
    // goes and its printable rest "[31m" stays.
    const struct {
        const char *what;
        QString in;
        QString oneLine;
        QString manyLines;
    } cases[] = {
        {"plain text stays", QStringLiteral("Lab 实验 <b>"), QStringLiteral("Lab 实验 <b>"),
         QStringLiteral("Lab 实验 <b>")},
        {"a right-to-left override", QString::fromUtf8("ext\u202Egnp.exe"), QStringLiteral("extgnp.exe"),
         QStringLiteral("extgnp.exe")},
        {"embeddings, isolates and marks",
         QString::fromUtf8("\u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069h\u200Ei\u200Fj\u061Ck"),
         QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijk")},
        {"C0, DEL and C1 controls",
         QStringLiteral("a\x01\x1B[31mb\x7F") + QChar(0x9B) + QStringLiteral("c") + QChar(0) + QStringLiteral("d"),
         QStringLiteral("a[31mbcd"), QStringLiteral("a[31mbcd")},
        {"a tab is a space", QStringLiteral("a\tb"), QStringLiteral("a b"), QStringLiteral("a b")},
        {"line breaks of every kind",
         QStringLiteral("a\nb\r\nc\rd") + QChar(0x85) + QStringLiteral("e") + QChar(0x2028) + QStringLiteral("f") +
             QChar(0x2029) + QStringLiteral("g"),
         QStringLiteral("a b c d e f g"), QStringLiteral("a\nb\nc\nd\ne\nf\ng")},
        {"other invisible characters are left", QString::fromUtf8("a\u200Bb\u00ADc"),
         QString::fromUtf8("a\u200Bb\u00ADc"), QString::fromUtf8("a\u200Bb\u00ADc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(displayText(c.in), c.oneLine);
        EXPECT_EQ(displayText(c.in, DisplayLines::Many), c.manyLines);
    }
}

TEST(DisplayText, AToolTipShowsMarkupAsWritten)
{
    const QString text = QStringLiteral("<img src=\"file:///etc/x.png\"> & <a href=x>go</a>\nline two");
    QTextDocument shown;
    // Renders the result as rich text and reads it back, so tags, the ampersand and the newline
    // must all survive the round trip.
    shown.setHtml(plainToolTip(text));
    EXPECT_EQ(shown.toPlainText(), text);
    EXPECT_FALSE(plainToolTip(text).contains(QStringLiteral("<img")));
    // Empty text must stay empty, because Qt shows no tool tip for an empty string but would show
    // one for bare markup.
    EXPECT_EQ(plainToolTip(QString()), QString());
}

} // namespace
