/*
 * Feeds one fixed paragraph and six drafts to PaperReaderRules::placedInParagraph and checks which
 * of them come back and with what prefix.
 */
#include "app/reader/paper_page_calls.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

AnnotationDraft draft(const QString &quote)
{
    // The prefix starts out as "stale", so a draft handed back with its old prefix fails the
    // checks.
    return AnnotationDraft{u"n1"_s, quote, u"stale"_s, u"comment"_s, u"vocab"_s};
}

// An AI action's quotes are kept only where they stand in the paragraph,
// anchored by the text before their first place there.
TEST(PaperReaderRulesTest, DraftsArePlacedByTheTextBeforeTheirFirstQuote)
{
    const QString paragraph = u"The orchard survey counts blossoms; the survey repeats weekly along the north fence."_s;
    const QList<AnnotationDraft> placed = PaperReaderRules::placedInParagraph(
        paragraph, {draft(u"orchard"_s), draft(u"not in the text"_s), draft(QString()), draft(u"survey"_s),
                    draft(u"north fence"_s), draft(u"The"_s)});
    // The absent and the empty quote are dropped; the other four keep the order they were given
    // in, so "The" comes last although it opens the paragraph.
    ASSERT_EQ(placed.size(), 4);
    EXPECT_EQ(placed[0].quote, u"orchard"_s);
    EXPECT_EQ(placed[0].prefix, u"The "_s);
    EXPECT_EQ(placed[1].quote, u"survey"_s);
    EXPECT_EQ(placed[1].prefix, u"The orchard "_s) << "the first place of a repeated quote";
    EXPECT_EQ(placed[2].prefix, u"e survey repeats weekly along the "_s.right(24)) << "at most 24 characters";
    EXPECT_EQ(placed[3].prefix, QString()) << "a quote opening the paragraph";
    EXPECT_EQ(placed[3].comment, u"comment"_s);
}

} // namespace
