/*
 * Runs the whole paper reader, from a notes database to the page in the web view, and checks each
 * end against the other. The fixture opens the database and gives PaperReaderView a registry that
 * can build native views; open() then shows a reader and waits for its web view. Tests act through
 * page scripts or through onPageMessage, and look for the effect in the store, in the reader or
 * back in the page. Much of this is asynchronous, so they wait for a condition before checking.
 * Annotations that a page should show on loading are stored before open().
 */
#include "app/data/notes/annotation_store.h"
#include "app/ui/theme/pal.h"
#include "app/ui/reader/paper_annotations_panel.h"
#include "app/ui/reader/paper_image_lightbox.h"
#include "app/ui/reader/paper_reader_controller.h"
#include "app/ui/reader/paper_reader_view.h"
#include "app/voice/voice_service.h"
#include "channel/platform_view_registry.h"
#include "channel/web_page_schemes.h"
#include "runner/paper_reader/paper_reader_native_view.h"
#include "runner/paper_reader/paper_reader_page.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/runner/paper_page_driver.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using PaperPageDriver::run;
using PaperPageDriver::selectTextScript;
using PaperPageDriver::waitFor;

// Must run before there is an application object, because Qt WebEngine takes no custom schemes
// after that.
static const bool kSchemesRegistered = (WebPageSchemes::registerAll(), true);

namespace {

// Ties the pieces together: the reader, the stored annotations and the speech progress all refer
// to the paper by this id.
const QString kNote = u"paper-1"_s;

// Lets the registry build the real web view, the type that page() later casts the host view back
// to.
class NativeViews final : public PlatformViewFactory {
public:
    QWidget *create(qint64 viewId, const QVariantMap &arguments, const MethodChannel &channel) override
    {
        return new PaperReaderNativeView(viewId, arguments, channel);
    }
};

// A paper reader over a real store, shown in the real web view.
class PaperReaderPageTest : public NotesDbFixture {
protected:
    // The registry must be set before open() builds a reader, and the base fixture must be set up
    // before the database is opened.
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        openDb();
        m_registry.registerViewFactory(u"tessaline/paper_reader"_s, u"tessaline/paper_reader_"_s,
                                       std::make_unique<NativeViews>());
        PaperReaderView::setViewRegistry(&m_registry);
    }

    // The window goes first and takes its reader with it, while the registry and the database are
    // still there. The registry pointer is static and would outlive m_registry, so it is cleared
    // before the fixture is destroyed.
    void TearDown() override
    {
        delete m_window;
        PaperReaderView::setViewRegistry(nullptr);
        NotesDbFixture::TearDown();
    }

    // Shows a paper in a fresh window. A second call in one test acts as a reload: it deletes the
    // earlier window, so reader and page pointers from before it are dead, while the store and
    // m_controller carry on.
    PaperReaderView *open(const QString &markdown)
    {
        delete m_window;
        m_window = new QWidget;
        m_window->resize(1100, 800);
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *reader = new PaperReaderView(
            kNote, markdown, [this](const QString &quote, const QString &) { m_excerpts << quote; },
            [](const QString &) {}, &m_controller, true);
        // The layout makes the reader a child of m_window, so deleting the window is enough to
        // free both.
        layout->addWidget(reader);
        m_window->show();
        // The web view may appear only after the window is shown. An ASSERT cannot be used in a
        // function that returns a value, so on a timeout the reader is returned all the same.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reader->hostView() != nullptr; }, 30000));
        return reader;
    }

    // Null when there is no host view yet or it is of another type; qobject_cast accepts a null
    // pointer.
    static QWebEnginePage *page(PaperReaderView *reader)
    {
        auto *native = qobject_cast<PaperReaderNativeView *>(reader->hostView());
        return native ? native->page() : nullptr;
    }

    // A 40 by 30 picture in the library's images folder.
    bool savePicture(const QString &name)
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // Saving does not create folders, so the images folder is made first; if that fails, the
        // save returns false and the caller's ASSERT stops the test.
        QDir().mkpath(root() + u"/images"_s);
        return picture.save(root() + u"/images/"_s + name);
    }

    // Reads the database afresh on each call, so it shows what was really written, not what the
    // reader holds in memory.
    QList<NoteAnnotation> stored() { return TestCoro::wait(AnnotationStore::listAnnotations(NotesDb::instance(), kNote)); }

    ChannelMessenger m_messenger;
    // Declared after m_messenger because it is built with its address.
    PlatformViewRegistry m_registry{&m_messenger};
    QWidget *m_window = nullptr;
    QStringList m_excerpts;
    PaperReaderController m_controller;
};

// The tests count on this wording: "power law" occurs once in each of two paragraphs, and the body
// has three sentences, of which the one about bigger models is the second.
const QString kPaper = u"# Scaling Laws\n\n**Ann**1 **Bob**2\n\n## 1 Introduction\n\n"
                       u"Loss falls as a power law of compute. Bigger models learn faster than small ones.\n\n"
                       u"A power law also holds for data."_s;

// Follows one highlight through its whole life. The steps build on each other: the comment needs
// the stored highlight, the reload needs the comment, and the deletion needs the mark that the
// reload put back.
TEST_F(PaperReaderPageTest, HighlightCommentDeleteAndReanchor)
{
    PaperReaderView *reader = open(kPaper);
    ASSERT_TRUE(page(reader));
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(page(reader)));

    // Highlight "power law" where it occurs the second time: stored with the
    // first occurrence's prefix, so it comes back at the first one.
    ASSERT_TRUE(run(page(reader), selectTextScript(u".page-content"_s, u"power law"_s, 1)).toBool());
    // Releasing the pointer over a selection opens the popover; its colour dots can be pressed
    // only after that.
    ASSERT_TRUE(waitFor(page(reader), u"document.getElementById('tq-popover').classList.contains('show')"_s));
    // The dot is worked by mousedown rather than click, and pressing it stores the highlight with
    // no further step.
    run(page(reader), u"document.querySelector('.tq-dot[data-c=\"sky\"]').dispatchEvent("
                      u"new MouseEvent('mousedown', {bubbles: true}))"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->annotations().size() == 1; }, 30000));
    EXPECT_EQ(m_controller.annotationCount(), 1);
    // value(0) gives an empty annotation when the list is empty, so a missing row shows up as
    // failed comparisons rather than a crash.
    NoteAnnotation saved = stored().value(0);
    EXPECT_EQ(saved.quote, u"power law"_s);
    EXPECT_EQ(saved.color, u"sky"_s);
    // The words before the quote tell the occurrences apart: the first follows "Loss falls as a ",
    // the second starts its paragraph after "A ".
    EXPECT_TRUE(saved.prefix.endsWith(u"Loss falls as a "_s)) << qPrintable(saved.prefix);
    EXPECT_TRUE(saved.uuid.startsWith(u"hl_"_s));

    // Comment with Ctrl+Enter; the comment holds markup, kept as text.
    ASSERT_TRUE(waitFor(page(reader), u"!document.querySelector('.tq-ch')"_s)); // the wave settled
    // Releasing the pointer on an existing mark opens the same popover, now for that highlight.
    run(page(reader), uR"(var m = document.querySelector('mark.tq-hl[data-hl-id]');
        m.dispatchEvent(new MouseEvent('mouseup', {bubbles: true}));)"_s);
    ASSERT_TRUE(waitFor(page(reader), u"document.getElementById('tq-popover').classList.contains('show')"_s));
    // The text is given blanks at both ends: the stored comment must lose them and keep its tags
    // as plain characters.
    run(page(reader), uR"(document.getElementById('tq-btn-comment').click();
        var input = document.getElementById('tq-comment-input');
        input.value = '  <b>key</b> claim  ';
        input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', ctrlKey: true, bubbles: true}));)"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().value(0).comment == u"<b>key</b> claim"_s; }, 30000));

    // A reload puts the highlight back at the first occurrence.
    reader = open(kPaper);
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(page(reader)));
    // The has-comment class shows that the comment, too, came back from the store, since this is a
    // new page.
    ASSERT_TRUE(waitFor(page(reader), u"!!document.querySelector('mark.tq-hl.has-comment')"_s));
    EXPECT_EQ(run(page(reader), u"document.querySelector('mark.tq-hl').parentElement.textContent.indexOf('power law')"
                                u" === document.querySelector('mark.tq-hl').parentElement.textContent"
                                u".indexOf(document.querySelector('mark.tq-hl').textContent)"_s),
              QVariant(true));
    // Had the comment been inserted as markup, its tags would have made a b element here.
    EXPECT_EQ(run(page(reader), u"document.querySelectorAll('.page-content b').length"_s).toInt(), 0);

    // Delete from the popover.
    run(page(reader), uR"(document.querySelector('mark.tq-hl').dispatchEvent(new MouseEvent('mouseup', {bubbles: true}));)"_s);
    ASSERT_TRUE(waitFor(page(reader), u"document.getElementById('tq-popover').classList.contains('show')"_s));
    run(page(reader), u"document.getElementById('tq-btn-delete').click()"_s);
    // The view reads the list again once the store has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().isEmpty() && reader->annotations().isEmpty(); }, 30000));
    EXPECT_EQ(m_controller.annotationCount(), 0);
    // The controller's hook works the annotations entry of the reader shown.
    const bool open = reader->sidebarOpen();
    m_controller.openAnnotations();
    // Compared with the state just before the call, so the test does not depend on whether the
    // sidebar starts open or closed.
    EXPECT_NE(reader->sidebarOpen(), open);
    EXPECT_EQ(run(page(reader), u"document.querySelectorAll('mark.tq-hl').length"_s).toInt(), 0);
}

// Puts a progress value straight into the voice service, so no speech is needed, and checks that
// the page follows it.
TEST_F(PaperReaderPageTest, ReadAloudMarksTheSentenceAndTheWord)
{
    PaperReaderView *reader = open(kPaper);
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(page(reader)));
    SpeechProgress progress;
    progress.noteUuid = kNote;
    // Counted from zero: the second of the three sentences.
    progress.sentenceIndex = 1;
    progress.sentenceCount = 3;
    // Three blanks where the page has one, so the sentence is found only if differences in white
    // space are ignored.
    progress.sentenceText = u"Bigger   models learn faster than small ones."_s;
    // Offsets count in sentenceText as given, with the end exclusive: "Bigger" takes 0 to 5, the
    // blanks 6 to 8, and "models" 9 to 14. In the page's own text the word starts at 7, so the
    // offsets have to be translated before the word is marked.
    progress.wordStart = 9;
    progress.wordEnd = 15;
    VoiceService::instance().progress().setValue(progress);
    ASSERT_TRUE(waitFor(page(reader), u"!!document.querySelector('.tq-tts-word')"_s));
    EXPECT_EQ(run(page(reader), u"document.querySelector('.tq-tts-sent').textContent"_s).toString(),
              u"Bigger models learn faster than small ones."_s);
    EXPECT_EQ(run(page(reader), u"document.querySelector('.tq-tts-word').textContent"_s).toString(), u"models"_s);
    // No value means that nothing is being read, which must clear the marks. It also resets the
    // service, a shared instance that later tests would otherwise find still reading.
    VoiceService::instance().progress().setValue(std::nullopt);
    ASSERT_TRUE(waitFor(page(reader), u"!document.querySelector('.tq-tts-sent')"_s));
}

TEST_F(PaperReaderPageTest, AFigureOpensInTheLightbox)
{
    // The blank in the name has to survive the way from the markdown through the page's address to
    // the file.
    ASSERT_TRUE(savePicture(u"fig one.png"_s));
    PaperReaderView *reader = open(u"# T\n\n![](fig one.png)\n\nFigure 1: The loss curve."_s);
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(page(reader)));
    run(page(reader), u"document.querySelector('.paper-figure img').click()"_s);
    PaperImageLightbox *box = nullptr;
    // The assignment inside the condition keeps the box that ended the wait. It is looked for
    // under the window, because the lightbox is opened by the application and not by the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = m_window->findChild<PaperImageLightbox *>()) != nullptr; }, 30000));
    // The caption comes from the paragraph that follows the picture, as the picture's own text is
    // empty.
    EXPECT_EQ(box->caption(), u"Figure 1: The loss curve."_s);

    // A source outside the images folder opens nothing.
    box->close();
    // Waits until the first box is gone; otherwise the last check could find it and take it for a
    // new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window->findChild<PaperImageLightbox *>(); }, 30000));
    // A message in the form the page sends. The source begins with images/ but climbs out again,
    // so looking at the start of the path alone would let it through.
    const QVariantMap escape{{u"type"_s, u"openImage"_s},
                             {u"payload"_s, QVariantMap{{u"src"_s, u"images/../tessaline.db"_s}}}};
    // The handler is awaited to its end, so the next check needs no waiting of its own.
    TestCoro::wait(reader->onPageMessage(escape));
    EXPECT_FALSE(m_window->findChild<PaperImageLightbox *>());
}

// Places markup in two comments, a formula, a picture source and a table cell. Each piece would
// write its own name to window.__pwned, so a failure message tells which one ran.
TEST_F(PaperReaderPageTest, InjectedMarkupNeverRuns)
{
    // The fields are note, quote, prefix, comment and colour. The drafts are stored before the
    // reader opens, so the page gets them as it loads.
    AnnotationDraft peer{kNote, u"safe words"_s, {}, u"<img src=x onerror=\"window.__pwned='comment'\">"_s, u"amber"_s};
    TestCoro::wait(AnnotationStore::upsertAnnotation(NotesDb::instance(), peer));
    AnnotationDraft gloss{kNote, u"words"_s, {}, u"<img src=x onerror=\"window.__pwned='gloss'\">"_s, u"vocab"_s};
    TestCoro::wait(AnnotationStore::upsertAnnotation(NotesDb::instance(), gloss));
    PaperReaderView *reader = open(
        u"# T\n\nIn math $<img src=x onerror=\"window.__pwned='math'\">$ here and safe words.\n\n"
        u"![](a\" onerror=\"window.__pwned='picture'\".png)\n\n"
        u"<table><tr><td><img src=x onerror=window.__pwned='table' </td></tr></table>\n\n"
        u"Last words of the paper."_s);
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(page(reader)));
    ASSERT_TRUE(waitFor(page(reader), u"!!document.querySelector('mark.tq-hl')"_s));
    // The highlight's popover shows the peer's comment in its text area.
    run(page(reader), u"document.querySelector('mark.tq-hl').dispatchEvent(new MouseEvent('mouseup', {bubbles: true}))"_s);
    // The comment box opens by itself for a highlight that already has a comment.
    ASSERT_TRUE(waitFor(page(reader), u"document.getElementById('tq-comment-box').classList.contains('open')"_s));
    // Give broken images time to fail and their handlers (if any) to run.
    run(page(reader), u"window.__settled = false; setTimeout(() => window.__settled = true, 500)"_s);
    ASSERT_TRUE(waitFor(page(reader), u"window.__settled === true"_s));
    // An unset variable reads as undefined, which arrives as an invalid QVariant; a string here
    // means that something ran.
    EXPECT_FALSE(run(page(reader), u"window.__pwned"_s).isValid()) << qPrintable(run(page(reader), u"window.__pwned"_s).toString());
    EXPECT_EQ(run(page(reader), u"document.querySelectorAll('.page-content img').length"_s).toInt(), 1)
        << "only the figure is an image";
}

// One page holding every kind of hostile input, each of which would set
// window.__pwned to its own name if any of it ran.
TEST_F(PaperReaderPageTest, HostileInputsRunNoScript)
{
    struct Hostile {
        QString color;
        QString comment;
    };
    // The first three carry markup in the comment, the last in the colour name, which ends up in
    // an attribute and so tries to close the quote around it.
    const QList<Hostile> annotations = {
        {u"amber"_s, u"<img src=x onerror=\"window.__pwned='comment'\">"_s},
        {u"vocab"_s, u"<img src=x onerror=\"window.__pwned='vocab'\">\nnote <b onmouseover=\"window.__pwned='vocab2'\">"_s},
        {u"phrase"_s, u"[搭配] <img src=x onerror=\"window.__pwned='phrase'\">"_s},
        {u"x\"><img src=x onerror=\"window.__pwned='colour'\">"_s, u"c"_s},
    };
    // Paired with the annotations by index, so both lists must stay the same length.
    const QStringList quotes = {u"safe words"_s, u"words"_s, u"more words"_s, u"last"_s};
    for (qsizetype i = 0; i < annotations.size(); ++i)
        TestCoro::wait(AnnotationStore::upsertAnnotation(
            NotesDb::instance(), AnnotationDraft{kNote, quotes[i], {}, annotations[i].comment, annotations[i].color}));
    // Each line aims at a different piece of the generated markup: link target, link title, link
    // scheme, formula, picture source and author line. The first two put quotes between dollar
    // signs, so that formula and link handling meet inside one attribute.
    const QString markdown = u"# T\n\n"
                             u"A [link](https://x.org/$\"/onmouseover=\"window.__pwned='link-target'\"/x=\"$) here.\n\n"
                             u"A [titled](https://x.org/ \"$\"/onmouseover=\"window.__pwned='link-title'\"/x=\"$\") link.\n\n"
                             u"A [quoted](https://x.org/\"onfocus=\"window.__pwned='quote'\"autofocus=\"\") link.\n\n"
                             u"A [script](javascript:window.__pwned='javascript') and "
                             u"[data](data:text/html,<script>window.__pwned='data'</script>) link.\n\n"
                             u"In math $</script><script>window.__pwned='math'</script>$ and safe words.\n\n"
                             u"![](x\" onerror=\"window.__pwned='picture')\n\n"
                             u"![](<img src=x onerror=window.__pwned='picture-tag'>.png)\n\n"
                             u"**Ann**1 **Bob**2 [https://x.org](https://x.org/\"onmouseover=\"window.__pwned='author')\n\n"
                             u"More words, then the last of the paper."_s;
    PaperReaderView *reader = open(markdown);
    QWebEnginePage *shown = page(reader);
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(shown));
    // Highlights are placed by script, so the test waits for them before it sends events to the
    // elements.
    ASSERT_TRUE(waitFor(shown, u"document.querySelectorAll('[data-hl-id]').length >= 3"_s));
    // Every picture has finished (failed) loading, so an error handler would
    // have run by now.
    ASSERT_TRUE(waitFor(shown, u"Array.prototype.every.call(document.images, function (i) { return i.complete; })"_s));
    // Hover, focus and error events reach every element, as a reader's
    // pointer or a failed load would.
    run(shown, uR"(Array.prototype.forEach.call(document.querySelectorAll('body *'), function (el) {
        ['mouseover', 'mouseenter', 'mousemove', 'focus', 'focusin', 'error', 'load', 'animationstart']
          .forEach(function (type) { el.dispatchEvent(new Event(type)); });
      });)"_s);
    EXPECT_FALSE(run(shown, u"window.__pwned"_s).isValid()) << qPrintable(run(shown, u"window.__pwned"_s).toString());
    // The check above would also pass if the page's policy had merely stopped a handler. This one
    // looks at the markup itself and finds handler attributes that never ran.
    EXPECT_EQ(run(shown, uR"(Array.prototype.filter.call(document.querySelectorAll('body *'), function (el) {
        return Array.prototype.some.call(el.attributes, function (a) { return /^on/i.test(a.name); });
      }).length)"_s).toInt(), 0) << "no element carries a handler attribute";
    // Reads each address as written, not as the browser resolves it, and counts those that start
    // with none of the allowed forms. A javascript: target counts, and so does an empty address.
    EXPECT_EQ(run(shown, uR"(Array.prototype.filter.call(document.querySelectorAll('[href], [src]'), function (el) {
        var address = el.getAttribute('href') || el.getAttribute('src');
        return !/^(https?:\/\/|images\/|katex\/)/.test(address);
      }).length)"_s).toInt(), 0) << "no javascript: or data: address";
    // The fourth colour is the one that starts with x. The attribute must hold the entire string,
    // quotes and brackets included, which shows that it did not end early.
    EXPECT_EQ(run(shown, u"document.querySelector('[data-hl-id][data-color^=\"x\"]').getAttribute('data-color')"_s)
                  .toString(), annotations[3].color) << "the hostile colour name is only an attribute value";
}

// Whatever reached the page's markup, its policy runs no inline handler or
// script the page did not come with, and the page requests no file: not
// the database, not even a file of its own folder.
TEST_F(PaperReaderPageTest, ThePagePolicyBlocksInjectedScriptAndRequests)
{
    ASSERT_TRUE(savePicture(u"fig.png"_s));
    PaperReaderView *reader = open(u"# T\n\nMass $E=mc^2$ here.\n\n![](fig.png)\n\nFigure 1: A picture."_s);
    QWebEnginePage *shown = page(reader);
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(shown));

    // The page is served from a folder of its own, without the database.
    const QDir folder = QFileInfo(reader->pagePath()).dir();
    // Canonical paths, so two spellings of one folder, or a link to it, do not pass as different
    // folders.
    EXPECT_NE(QFileInfo(folder.path()).canonicalFilePath(), QFileInfo(root()).canonicalFilePath());
    EXPECT_FALSE(folder.exists(u"tessaline.db"_s));
    // The picture was saved in the library's images folder and must be reachable from the page's
    // folder under the same relative name.
    EXPECT_TRUE(folder.exists(u"images/fig.png"_s));

    // Its own scripts, styles and files work: KaTeX typesets, the picture
    // shows, the toolbar switches the theme.
    ASSERT_TRUE(waitFor(shown, u"!!document.querySelector('.katex')"_s));
    // The width given by savePicture(); a picture that failed to load would report 0.
    ASSERT_TRUE(waitFor(shown, u"document.querySelector('.paper-figure img').naturalWidth === 40"_s));
    run(shown, u"document.querySelector('.toolbar button[data-arg=\"sepia\"]').click()"_s);
    EXPECT_EQ(run(shown, u"document.documentElement.getAttribute('data-theme')"_s).toString(), u"sepia"_s);

    // Tries an inline handler, an inline script and the error handler of a missing picture. The
    // listener is added first so that it counts every refusal these cause.
    run(shown, uR"(window.__violations = 0;
        document.addEventListener('securitypolicyviolation', function () { window.__violations++; });
        var div = document.createElement('div');
        div.setAttribute('onclick', "window.__pwned = 'handler'");
        document.body.appendChild(div);
        div.click();
        var script = document.createElement('script');
        script.textContent = "window.__pwned = 'script'";
        document.body.appendChild(script);
        var img = document.createElement('img');
        img.setAttribute('onerror', "window.__pwned = 'error'");
        img.src = 'images/none.png';
        document.body.appendChild(img);)"_s);
    // One violation for each of the three attempts. The events arrive after the script has
    // returned, hence the wait.
    ASSERT_TRUE(waitFor(shown, u"window.__violations >= 3"_s));
    // A script file that landed among the pictures is no script of the page.
    QFile planted(folder.filePath(u"images/evil.js"_s));
    // Written into the folder from which pictures do load, so only the kind of use can make the
    // difference.
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("window.__pwned = 'file';");
    // Closing flushes the text to disk before the page asks for the file.
    planted.close();
    run(shown, uR"(var file = document.createElement('script');
        file.src = 'images/evil.js';
        document.body.appendChild(file);)"_s);
    // The fourth violation belongs to the script file, after the three from the inline attempts.
    ASSERT_TRUE(waitFor(shown, u"window.__violations >= 4"_s));
    EXPECT_FALSE(run(shown, u"window.__pwned"_s).isValid()) << qPrintable(run(shown, u"window.__pwned"_s).toString());

    // Makes one request from the page by the chosen method and returns "read" or "refused". A
    // failure can show as a bad status, an error callback or an exception from the call itself,
    // and all of them end as "refused". The value is cleared first, so the wait cannot end on the
    // previous answer.
    auto requested = [&](const QString &how, const QString &address) {
        // A one-element JSON array doubles as a script literal, with the quoting done by the JSON
        // writer.
        const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact));
        const QString xhr = uR"(var request = new XMLHttpRequest();
            request.onload = function () { window.__got = request.status === 200 ? 'read' : 'refused'; };
            request.onerror = function () { window.__got = 'refused'; };
            request.open('GET', %1[0]); request.send();)"_s;
        const QString fetch = uR"(fetch(%1[0]).then(function (r) { window.__got = r.ok ? 'read' : 'refused'; },
                                                 function () { window.__got = 'refused'; });)"_s;
        run(shown, u"window.__got = undefined; try { "_s + (how == u"xhr"_s ? xhr : fetch).arg(literal)
                       + u" } catch (e) { window.__got = 'refused'; }"_s);
        EXPECT_TRUE(waitFor(shown, u"window.__got !== undefined"_s));
        return run(shown, u"window.__got"_s).toString();
    };
    // Ten requests, each address by both methods. The picture is among them although the page
    // displays it: showing a file does not give scripts the right to read it.
    for (const QString &how : {u"xhr"_s, u"fetch"_s}) {
        for (const QString &address : {u"../tessaline.db"_s, u"tessaline.db"_s, u"images/fig.png"_s,
                                       u"file://"_s + dbPath(), u"http://127.0.0.1:9/"_s})
            EXPECT_EQ(requested(how, address), u"refused"_s) << qPrintable(how + u' ' + address);
    }
}

// A colour the reader does not know is kept as sent and shown plainly: the
// page's mark in the ordinary text colour, the sidebar's bar in the accent.
TEST_F(PaperReaderPageTest, AnUnknownColourShowsAsAPlainHighlight)
{
    // Keeps the stored annotation, because its uuid is needed below to update the same row.
    const NoteAnnotation made = TestCoro::wait(AnnotationStore::upsertAnnotation(
        NotesDb::instance(), AnnotationDraft{kNote, u"power law"_s, {}, {}, u"magenta"_s}));
    EXPECT_EQ(made.color, u"magenta"_s);
    PaperReaderView *reader = open(kPaper);
    QWebEnginePage *shown = page(reader);
    ASSERT_TRUE(PaperPageDriver::waitForPaperPage(shown));
    ASSERT_TRUE(waitFor(shown, u"!!document.querySelector('mark.tq-hl[data-color=\"magenta\"]')"_s));
    // Computed styles hold resolved colours, so the comparison works in any theme.
    EXPECT_EQ(run(shown, uR"((function () {
        var mark = document.querySelector('mark.tq-hl'), style = getComputedStyle(mark);
        return style.color === getComputedStyle(document.body).color;
      })())"_s), QVariant(true));

    // A page "upsert" with an unknown colour stores it as sent.
    const QVariantMap upsert{{u"type"_s, u"upsert"_s},
                             {u"payload"_s, QVariantMap{{u"uuid"_s, made.uuid}, {u"quote"_s, u"power law"_s},
                                                        {u"color"_s, u"chartreuse"_s}}}};
    TestCoro::wait(reader->onPageMessage(upsert));
    EXPECT_EQ(stored().value(0).color, u"chartreuse"_s);
    // Opens the sidebar, where the annotation is listed with its colour bar.
    reader->openAnnotationsEntry();
    QFrame *bar = nullptr;
    for (QFrame *frame : reader->sidebar()->findChildren<QFrame *>()) {
        // The bar is recognised by its minimum size, 3 by 28. If that size changes in the sidebar,
        // it must change here too, or the bar is not found.
        if (frame->minimumSize() == QSize(3, 28))
            bar = frame;
    }
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->styleSheet().contains(Pal::accent().name())) << qPrintable(bar->styleSheet());
}

} // namespace
