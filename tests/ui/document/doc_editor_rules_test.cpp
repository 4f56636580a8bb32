/*
 * Checks the rules behind the document editor without opening the editor itself: when two presses
 * make a double click, how headings are read and the active one kept in range, and which texts and
 * view entries come out. Most tests walk a table of cases through one rule. Long documents are the
 * exception: their headings are read on a worker, so those tests run the event loop until the
 * result arrives.
 */
#include "app/ui/theme/app_locale.h"
#include "app/ui/editors/doc_editor_texts.h"
#include "app/ui/document/doc_headings.h"
#include "app/ui/document/doc_mode.h"
#include "app/ui/document/preview_double_click.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

constexpr Qt::MouseButtons primary = Qt::LeftButton;

// One press and whether it should complete a pair with an earlier one. The order within a case
// matters, because the rule remembers the press before.
struct Press {
    Qt::MouseButtons buttons;
    qint64 atMs;
    QPointF point;
    bool completes;
};

TEST(PreviewDoubleClickTest, TwoPrimaryPressesCloseInTimeAndPlace)
{
    struct Case {
        const char *name;
        std::vector<Press> presses;
    };
    // Both limits are exclusive: under 350 ms and under 6 px in a straight line. An offset of 4 by
    // 4 is about 5.7 px and still pairs. A primary press that comes too late or too far away
    // becomes the new first press, which is why 1699 pairs with 1350 and not with 1000.
    const std::vector<Case> cases{
        {"349 ms and 5 px apart", {{primary, 1000, {10, 10}, false}, {primary, 1349, {15, 10}, true}}},
        {"350 ms apart starts a new pair",
         {{primary, 1000, {10, 10}, false}, {primary, 1350, {10, 10}, false}, {primary, 1699, {10, 10}, true}}},
        {"6 px apart starts a new pair",
         {{primary, 1000, {10, 10}, false}, {primary, 1100, {10, 16}, false}, {primary, 1200, {10, 16}, true}}},
        {"diagonal distance under 6 px", {{primary, 1000, {0, 0}, false}, {primary, 1100, {4, 4}, true}}},
        {"a third press right after is a first press again",
         {{primary, 1000, {0, 0}, false}, {primary, 1100, {0, 0}, true}, {primary, 1200, {0, 0}, false}}},
        {"the secondary button neither counts nor disturbs",
         {{primary, 1000, {0, 0}, false}, {Qt::RightButton, 1100, {0, 0}, false}, {primary, 1200, {0, 0}, true}}},
        {"two buttons held neither count nor disturb",
         {{primary, 1000, {0, 0}, false},
          {Qt::LeftButton | Qt::RightButton, 1100, {0, 0}, false},
          {primary, 1200, {0, 0}, true}}},
        {"a secondary press does not start a pair",
         {{Qt::RightButton, 1000, {0, 0}, false}, {primary, 1100, {0, 0}, false}}},
        {"a clock that went back starts a new pair", {{primary, 1000, {0, 0}, false}, {primary, 900, {0, 0}, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rule for each case, so that the last press of one cannot pair with the first of
        // the next.
        PreviewDoubleClick rule;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            const Press &press = c.presses[i];
            EXPECT_EQ(rule.press(press.buttons, press.atMs, press.point), press.completes) << "press " << i;
        }
    }
}

TEST(DocHeadingsTest, ParsesOnlyChangedTextAndKeepsTheActiveIndexInRange)
{
    DocHeadings headings;
    EXPECT_TRUE(headings.refresh(u"# One\n\ntext\n\n## Two\n\n### Three\n\n#### Four"_s));
    // The title takes 7 characters with its blank line and the text 6, so the second heading
    // starts at 13. The next one follows 8 later at 21. The fourth-level heading is left out.
    EXPECT_EQ(headings.offsets(), (QList<qsizetype>{0, 13, 21}));
    EXPECT_FALSE(headings.refresh(u"# One\n\ntext\n\n## Two\n\n### Three\n\n#### Four"_s)) << "same text";

    struct Case {
        const char *name;
        int activeBefore;
        QString text;
        int activeAfter;
    };
    const std::vector<Case> cases{
        {"a smaller index stays, though it names another heading", 1, u"# A\n\n# B\n\n# C"_s, 1},
        {"an index past the end moves to the last heading", 2, u"# A\n\n# B"_s, 1},
        {"no headings left gives 0", 1, u"plain"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One object serves all the cases, so each starts again from four headings, among which
        // every activeBefore is a valid index.
        headings.refresh(u"# 1\n\n# 2\n\n# 3\n\n# 4"_s);
        headings.active().setValue(c.activeBefore);
        headings.refresh(c.text);
        EXPECT_EQ(headings.active().value(), c.activeAfter);
    }
}

// A document past the length read at once, a heading every few paragraphs
// and the last one at its very end.
QString longDocument()
{
    QString text;
    // The loop is bound to the limit itself, so the text stays just past it if that constant
    // changes.
    for (int part = 0; text.size() <= DocHeadings::readAtOnceChars; ++part) {
        text += u"## Part %1\n\n"_s.arg(part);
        for (int i = 0; i < 6; ++i)
            text += u"A paragraph of the part that fills some of the page, **bold** and `code`.\n\n"_s;
    }
    return text + u"# The end"_s;
}

TEST(DocHeadingsTest, ALongTextIsReadOnAWorkerWholeAndForTheLatestText)
{
    const QString text = longDocument();
    DocHeadings headings;
    int changes = 0;
    headings.setOnChanged([&changes] { ++changes; });
    EXPECT_FALSE(headings.refresh(text)) << "nothing at once";
    EXPECT_TRUE(headings.isReading());
    EXPECT_TRUE(headings.headings().isEmpty());
    // Waiting runs the event loop, which the result needs in order to get back from the worker.
    // The minute is an upper bound, not a delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headings.isReading(); }, 60000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(headings.headings(), markdownHeadings(text)) << "every heading, the last included";
    ASSERT_FALSE(headings.headings().isEmpty());
    // The closing heading line is 9 characters long, so it starts 9 before the end of the text.
    EXPECT_EQ(headings.headings().last(), (MdHeading{1, u"The end"_s, text.size() - 9}));
    EXPECT_EQ(headings.offsets().size(), headings.headings().size());

    // Texts given while a read runs: the headings end as the latest's, and
    // those before stay until then.
    const QString edited = u"# New start\n\n"_s + text;
    const QString latest = edited + u"\n\n### Latest"_s;
    // Two texts in a row while nothing has been delivered yet. The change count below goes from 1
    // to 2, so the text that was replaced is not announced on its own.
    headings.refresh(edited);
    headings.refresh(latest);
    EXPECT_EQ(headings.headings(), markdownHeadings(text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headings.isReading(); }, 60000));
    EXPECT_EQ(headings.headings(), markdownHeadings(latest));
    EXPECT_EQ(changes, 2);

    // A short text given meanwhile is read at once, and the long read's
    // result never replaces it.
    headings.refresh(text);
    EXPECT_TRUE(headings.refresh(u"# Short\n\n## Two"_s));
    EXPECT_FALSE(headings.isReading());
    // A long text given after a dropped read must start a read of its own and end with its own
    // headings.
    headings.refresh(latest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headings.isReading(); }, 60000));
    EXPECT_EQ(headings.headings(), markdownHeadings(latest));
}

TEST(DocEditorTextsTest, ExcerptMemoAndExportTitle)
{
    struct Case {
        const char *name;
        bool english;
        QString comment;
        QString title;
        QString memo;
    };
    // Title and comment are optional parts. A title of blanks counts as none and drops the
    // attribution line, and other titles are trimmed before they are quoted.
    const std::vector<Case> cases{
        {"quote alone", false, QString(), u"  "_s, u"「We measure it.」"_s},
        {"comment and title", false, u"key claim"_s, u" Scaling Laws "_s,
         u"「We measure it.」\n\nkey claim\n\n—— 摘自《Scaling Laws》 #论文摘录"_s},
        {"English attribution", true, QString(), u"Scaling Laws"_s,
         u"「We measure it.」\n\n— Excerpt from \"Scaling Laws\" #PaperExcerpt"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppLocale::instance().setValue(c.english ? AppLanguage::En : AppLanguage::Zh);
        AppLocale::instance().syncWithPlatform();
        EXPECT_EQ(DocEditorTexts::excerptMemo(u"We measure it."_s, c.comment, c.title), c.memo);
        EXPECT_EQ(docModeEntries(false).size(), 3) << "the reader is for papers";
        EXPECT_EQ(docModeEntries(true).last().mode, DocMode::Reader);
    }
    // The last case leaves the shared locale in English, so it is put back for whatever runs next.
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
    // A text that gives no title of its own falls back to the stored one. A heading wins over it
    // and loses its trailing blanks.
    EXPECT_EQ(DocEditorTexts::exportTitle(u"\n---\n"_s, u"Stored"_s), u"Stored"_s);
    EXPECT_EQ(DocEditorTexts::exportTitle(u"# Report  \n\nbody"_s, u"Stored"_s), u"Report"_s);
}

} // namespace
