/*
 * Exercises link parsing, strike-range counting and the markdown widget, from plain functions up
 * to mouse input on a shown window. The view tests lay a document out with layoutAt or a resize,
 * then compare blockRect values or click and drag at points taken from those rectangles. Two of
 * them replace process-wide state, the QDesktopServices handlers and the engine factory of the
 * MathTypesetter singleton. They put it back at their end, because what they installed refers to
 * local variables.
 */
#include "app/ui/markdown/inline_spans.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/markdown/math_engine.h"
#include "app/ui/markdown/math_typesetter.h"
#include "app/ui/markdown/web_url.h"
#include "tests/ui/markdown/opened_urls.h"
#include "tests/ui/ui_fixture.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WebUrlTest, OnlyWebAddressesWithAHostOpen)
{
    struct Case {
        QString link;
        std::optional<QString> url;
    };
    const std::vector<Case> cases{
        {u"https://example.com/a?b=1"_s, u"https://example.com/a?b=1"_s},
        {u"  http://example.com  "_s, u"http://example.com"_s},
        {u"www.example.com/x"_s, u"https://www.example.com/x"_s},
        {u"WWW.Example.com"_s, u"https://www.example.com"_s},
        {u"ftp://example.com"_s, std::nullopt},
        {u"note:1234"_s, std::nullopt},
        {u"file:/tmp/a.md"_s, std::nullopt},
        {u"docs/readme.md"_s, std::nullopt},
        {u"https://"_s, std::nullopt},
        {u"http:///path"_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"www.a.com://b"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = parseWebUrl(c.link);
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.url) << c.link.toStdString();
    }
}

TEST(InlineSpansTest, StrikeRangesCountFormulasAsOnePosition)
{
    struct Case {
        QString text;
        QList<std::pair<int, int>> ranges;
    };
    // Ranges are half-open and count shown positions, with the marks left out. In the first text a
    // is at 0, b at 2, the formula takes 4 alone and c lands on 6, giving {2, 3} and {6, 7}. Four
    // tildes with nothing between them give no range.
    const std::vector<Case> cases{
        {u"**a** ~~b~~ $x^2$ ~~c~~"_s, {{2, 3}, {6, 7}}},
        {u"plain"_s, {}},
        {u"~~~~ x"_s, {}},
        {u"~~ab~~cd~~e~~"_s, {{0, 2}, {4, 5}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InlineSpans::strikeRanges(parseInline(c.text)), c.ranges) << c.text.toStdString();
}

class MarkdownViewTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        Pal::setBrightness(Brightness::Light);
    }
};

TEST_F(MarkdownViewTest, BlocksTakeTheirSizesAndSpacing)
{
    const double fs = 15;
    MarkdownView empty(u""_s, fs, 720, Qt::AlignLeft);
    EXPECT_EQ(empty.layoutAt(720), 0);
    MarkdownView blank(u"\n\n   \n"_s, fs, 720, Qt::AlignLeft);
    EXPECT_EQ(blank.layoutAt(720), 0);

    MarkdownView view(u"# A\n\nbody\n\n#### A\n\n##### A\n\n###### A\n\ntwo\nlines\n\n---\n\nend"_s, fs, 720,
                      Qt::AlignLeft);
    // 900 is wider than the limit of 720, so the width check below tells whether the column is
    // capped.
    view.layoutAt(900);
    ASSERT_EQ(view.blocks().size(), 8);
    const QRectF h1 = view.blockRect(0);
    EXPECT_EQ(h1.top(), 26) << "26 above a first-level heading";
    EXPECT_EQ(h1.width(), 720) << "the column is at most maxWidth wide";
    // The heading's font size is 15 + 12 = 27, and 27 × 1.6 = 43.2; the tolerance of 1 leaves room
    // for rounding in the font metrics.
    EXPECT_NEAR(h1.height(), (fs + 12) * 1.6, 1);
    EXPECT_EQ(view.blockRect(1).top(), h1.bottom() + 10) << "10 below it";
    EXPECT_NEAR(view.blockRect(1).height(), fs * 1.75, 1);
    for (int level : {3, 4})
        EXPECT_EQ(view.blockRect(level).height(), view.blockRect(2).height()) << "h4, h5 and h6 look alike";
    // The gap is the sum 4 + 14 = 18: the space below one block and the space above the next add
    // up instead of merging.
    EXPECT_EQ(view.blockRect(3).top(), view.blockRect(2).bottom() + 4 + 14);
    EXPECT_NEAR(view.blockRect(5).height(), 2 * fs * 1.75, 1) << "a source line break stays a line break";
    EXPECT_EQ(view.blockRect(6).height(), 1);
    EXPECT_EQ(view.blockRect(6).top(), view.blockRect(5).bottom() + 12 + 14);

    MarkdownView centred(u"x"_s, fs, 300, Qt::AlignHCenter | Qt::AlignTop);
    centred.resize(500, 100);
    centred.layoutAt(500);
    EXPECT_EQ(centred.blockRect(0).left(), 100);
}

TEST_F(MarkdownViewTest, WebLinksOpenAndOtherTargetsStayInert)
{
    OpenedUrls opened;
    // The ftp, note and file schemes get the recording handler too, so a link that wrongly opened
    // would show up in the list instead of starting a desktop program.
    for (const char *scheme : {"http", "https", "ftp", "note", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    const QString markdown = u"[web](www.example.com)\n\n[ftp](ftp://x.org)\n\n[note](note:abc)\n\n**[bold](https://b.io)**"_s;
    MarkdownView view(markdown, 15, 720, Qt::AlignLeft);
    view.resize(720, view.heightForWidth(720));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 4; ++i) {
        const QRectF box = view.blockRect(i);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(int(box.left() + 8), int(box.center().y())));
    }
    const QList<QUrl> expected{QUrl(u"https://www.example.com"_s)};
    EXPECT_EQ(opened.urls, expected) << "ftp and note links do nothing; a bold link is plain text";
    for (const char *scheme : {"http", "https", "ftp", "note", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(MarkdownViewTest, SelectedTextIsCopiedWithItsLineBreaks)
{
    MarkdownView view(u"first line\nsecond"_s, 15, 720, Qt::AlignLeft);
    view.resize(720, view.heightForWidth(720));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRectF box = view.blockRect(0);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(int(box.left()), int(box.top() + 5)));
    // The move is built by hand so that it reports the left button as held, as in a drag that
    // began with the press above.
    QMouseEvent move(QEvent::MouseMove, QPointF(box.right() - 1, box.bottom() - 3), view.mapToGlobal(QPointF(box.right() - 1, box.bottom() - 3)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(int(box.right() - 1), int(box.bottom() - 3)));
    EXPECT_EQ(view.selectedText(), u"first line\nsecond"_s);
}

// Answers every request at once: "bad" fails, anything else is a 2 × 1 ex box.
class FakeMathEngine final : public MathEngine {
public:
    explicit FakeMathEngine(int *created) { ++*created; }
    // Emits finished from inside the call, before typeset returns, so a caller must be ready to
    // receive the answer for id while it is still asking.
    void typeset(quint64 id, const QString &tex, bool) override
    {
        if (tex == u"bad"_s)
            Q_EMIT finished(id, {}, u"Undefined control sequence"_s);
        else
            Q_EMIT finished(id, R"(<svg xmlns="http://www.w3.org/2000/svg" width="20ex" height="4ex" viewBox="0 0 10 2"><rect width="10" height="2" fill="currentColor"/></svg>)", {});
    }
};

TEST_F(MarkdownViewTest, FormulasAreTypesetOnlyForDocumentsWithMath)
{
    int created = 0;
    // The factory captures a local by reference, so the reset at the end has to run before that
    // local goes out of scope.
    MathTypesetter::instance().setEngineFactoryForTesting([&created] { return new FakeMathEngine(&created); });
    {
        MarkdownView plain(u"# Title\n\nno formulas here\n\n```\n$x$\n```"_s, 15, 720, Qt::AlignLeft);
        plain.layoutAt(720);
        EXPECT_EQ(created, 0) << "a document without math starts no engine";
    }
    const QString markdown = u"a $good$ b\n\n$$\nbad\n$$\n\nafter"_s;
    MarkdownView view(markdown, 15, 720, Qt::AlignLeft);
    view.layoutAt(720);
    EXPECT_EQ(created, 1);
    const double pendingHeight = view.blockRect(0).height();
    // The spy is attached after layoutAt has asked for the formulas, so this wait relies on the
    // typesetter announcing results later from the event loop, even though the fake engine answers
    // at once.
    QSignalSpy typeset(&MathTypesetter::instance(), &MathTypesetter::typeset);
    ASSERT_TRUE(typeset.wait(5000));
    QCoreApplication::processEvents();
    // The good formula is 20 ex wide (and 4 ex high), taller than the line.
    EXPECT_GT(view.blockRect(0).height(), pendingHeight);
    // Results are looked up by text and display flag together: $good$ is inline (false), the $$
    // block is display (true).
    EXPECT_EQ(MathTypesetter::instance().lookup(u"good"_s, false).state, MathTypesetter::State::ready);
    EXPECT_EQ(MathTypesetter::instance().lookup(u"bad"_s, true).state, MathTypesetter::State::failed);
    MathTypesetter::instance().setEngineFactoryForTesting({});
}

} // namespace
