// Starts the application the way the host program does, in a window of the
// program's size, on the library under $HOME (a few notes are written into it
// when it is empty), then brings up each state worth looking at in the dark
// and the light theme and saves the screen as PNG files:
//
//     tessaline-screenshots <folder> [zh|en]
//
// Meant for a private HOME under Xvfb (scripts/screenshots.sh sets both up).
#include "app/app_start.h"
#include "app/common/credential_store.h"
#include "app/data/notes/annotation_store.h"
#include "app/data/notes/image_store.h"
#include "app/data/notes/note_doc.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "app/data/store/trash_store.h"
#include "app/host_link.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/settings/desktop_settings_dialog.h"
#include "app/ui/shell/import_file_dialog.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/home/note_list_model.h"
#include "app/ui/shell/note_list_pane.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/document/doc_editor.h"
#include "app/ui/mind_map/mind_map_editor.h"
#include "app/ui/mind_map/mind_map_view.h"
#include "app/ui/shell/editor_pane.h"
#include "app/export/export_service.h"
#include "app/ui/export/export_dialog.h"
#include "runner/html_pdf_bridge.h"
#include "app/ui/markdown/markdown_view.h"
#include "app/ui/markdown/math_typesetter.h"
#include "app/ui/shell/link_local_docs_dialog.h"
#include "app/data/memory/memory_store.h"
#include "app/ui/memory/memory_scene_view.h"
#include "app/ui/memory/memory_scenes_actions.h"
#include "app/ui/spaces/project_dialog.h"
#include "app/ui/spaces/space_row.h"
#include "app/ui/spaces/spaces_actions.h"
#include "app/ui/spaces/spaces_section.h"
#include "app/ui/settings/trash_page.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/sync_service.h"
#include "app/ui/sync/pair_dialog.h"
#include "app/ui/sync/sync_settings_panel.h"
#ifdef TESSALINE_SYNC_DEVICE_CHILD
#include "tests/sync/device_process.h"
#endif
#include "app/ui/reader/paper_reader_view.h"
#include "runner/paper_reader/paper_reader_native_view.h"
#include "runner/paper_reader/paper_reader_page.h"
#include "tools/screenshots/screenshot_host.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QUuid>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QBuffer>
#include <QLinearGradient>
#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Bold here covers the whole line: for "Pay the electricity bill" the range is {0, 24}, the length
// of the text. Without the flag the block keeps no bold range at all.
DocBlock todo(const QString &text, bool checked, bool bold = false)
{
    DocBlock block{.kind = BlockKind::Todo, .checked = checked, .text = text};
    if (bold)
        block.bold = {BoldRange{0, text.size()}};
    return block;
}

// Makes a trashed note look deleted `days` earlier. Not a coroutine: the
// job's closure must not be a temporary that lives across a suspension.
QCoro::Task<> moveDeletionBack(NotesDb &db, const QString &uuid, int days)
{
    // The cast comes before the multiplication because the product outgrows a 32-bit int from 25
    // days on: the 27 days used below make 2,332,800,000 ms, above the limit of 2,147,483,647.
    const qint64 ms = qint64(days) * 86'400'000;
    // The job captures copies, since uuid is a reference and the job may still be waiting when
    // this function has returned. The update shifts the stored time instead of setting one, so the
    // note has to be in the trash already: a NULL deleted_at stays NULL after the subtraction.
    return db.run([uuid, ms](SqliteConnection &c) {
        c.execute(QStringLiteral("UPDATE notes SET deleted_at = deleted_at - ? WHERE uuid = ?"), {ms, uuid});
    });
}

// A document holding every block type: headings, inline markup with a
// formula, lists, to-dos, a quote, a display formula with a label, an
// invalid formula (shown as its source), a table, a picture at 45 %
// centred, a rule and code in three languages.
const char *const kFieldGuide = R"md(# Field guide to the orchard

A short guide to the **orchard survey**, with *field notes*, `inline code`, a [web link](https://example.org), a ~~retired~~ step and the canopy area $A = \pi r^2$ in the text.

## Walking the rows

1. Start at the north gate.
2. Count the trees in each row.
3. Note anything unusual.

- Wear boots
- Bring the **tally sheet**
- [x] Charge the camera
- [ ] Label the samples

> Rows planted after 2019 are not on the old map: count them by hand.

### Measurements

The mean yield per tree:

$$
\bar{x} = \frac{1}{n}\sum_{i=1}^{n} x_i \tag{1}
$$

A formula that does not parse stays readable as its source: $\frac{1}{2$.

| Row | Trees | Yield (kg) |
|:----|:-----:|-----------:|
| North | 24 | 310.5 |
| Middle | 31 | 402.0 |
| South | 18 | 220.8 |

![Orchard map](orchard-map.png){width=45% align=center}

---

## Scripts

```python
def mean(values):
    """Average of the values."""
    return sum(values) / len(values)  # no empty lists
```

```js
const rows = await fetch('/rows').then((r) => r.json());
console.log(`Rows: ${rows.length}`, 42);
```

```sql
select row, count(*) as trees from trees group by row -- per row
```
)md";

// The map the field guide shows: drawn here, so no file ships with the tool.
QByteArray orchardMap()
{
    // A new QImage holds undefined pixels. The gradient below is filled over the whole rectangle
    // first, so no such pixel is left between the trees.
    QImage image(900, 560, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 560);
    sky.setColorAt(0, QColor(0xA8, 0xD5, 0xBA));
    sky.setColorAt(1, QColor(0x5E, 0x9C, 0x76));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 5; ++row) {
        for (int tree = 0; tree < 9; ++tree) {
            // Odd rows are shifted by 40 pixels, which staggers the trees. The first tree of row 0
            // is centred at (80, 80), the first of row 1 at (120, 180), and the last of row 1 at x
            // = 80 + 8 * 95 + 40 = 880, where the picture's right edge at 900 cuts its circle of
            // radius 30.
            const QPointF centre(80 + tree * 95 + (row % 2) * 40, 80 + row * 100);
            painter.setBrush(QColor(0x2F, 0x6B, 0x45));
            painter.drawEllipse(centre, 30, 30);
            painter.setBrush(QColor(0xE0, 0x5A, 0x47));
            painter.drawEllipse(centre + QPointF(10, -8), 5, 5);
        }
    }
    // The painter is ended by hand because the image is encoded while the painter is still in
    // scope; painting has to be complete before the pixels are read.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A mind map of 60 nodes: a root, six branches of five tasks, and one step
// under each of the first 23 tasks; a few tasks link a file.
QString gardenYear()
{
    // The node count is a contract with mindMap(), which refuses any other: 1 root + 6 branches +
    // 30 tasks + 23 steps = 60. Adding a branch, a task or a step here means changing the number
    // there too.
    const QStringList branches{QStringLiteral("Spring 春"), QStringLiteral("Summer 夏"),
                               QStringLiteral("Autumn 秋"), QStringLiteral("Winter 冬"),
                               QStringLiteral("Tools"),     QStringLiteral("Budget 预算")};
    const QStringList tasks{QStringLiteral("Sow tomatoes"),  QStringLiteral("Prune the apple trees"),
                            QStringLiteral("Mulch beds"),    QStringLiteral("浇水计划"),
                            QStringLiteral("Compost"),       QStringLiteral("Harvest beans"),
                            QStringLiteral("Order seeds"),   QStringLiteral("Fix the fence")};
    QString text = QStringLiteral("# Garden year\n\n");
    // Counts across the branches, not within one, so it runs from 0 to 29. The eight task names
    // repeat from task 8 on, which makes each branch start at a different name than the one before
    // it.
    int task = 0;
    for (const QString &branch : branches) {
        text += QStringLiteral("- ") + branch + QLatin1Char('\n');
        for (int i = 0; i < 5; ++i, ++task) {
            text += QStringLiteral("  - ") + tasks.at(task % tasks.size());
            // Holds for tasks 3, 10, 17 and 24, so four of the thirty tasks carry a link.
            if (task % 7 == 3)
                text += QStringLiteral(" [Plan](file:plan.md)");
            text += QLatin1Char('\n');
            // Tasks 0 to 22 get a child, numbered from 1: "Step 1" to "Step 23". The last of them
            // falls in the fifth branch, so the sixth has tasks without steps. Two more spaces of
            // indent make the step a child of the task above it.
            if (task < 23)
                text += QStringLiteral("    - Step ") + QString::number(task + 1) + QLatin1Char('\n');
        }
    }
    return text;
}

// What an empty library is given: a memo of ticked and open to-dos among
// plain, bullet and numbered lines, and two more notes to fill the list.
QCoro::Task<> preparePaper(NotesDb &db);

// Fills the notes, the trash and the pictures in one go. The titles written here are what the
// scenes search for later ("Weekend plans", "Field guide to the orchard", "Garden year"), so
// renaming one makes its scene fail.
QCoro::Task<> prepareLibrary(NotesDb &db)
{
    // One listed note is enough to leave the library alone. A second run on the same HOME thus
    // adds no duplicates, but a library filled by other means lacks the notes that the scenes look
    // up.
    if (!(co_await db.list()).isEmpty())
        co_return;
    co_await db.insert(QStringLiteral("Reading list #books\nThe Dispossessed, then Piranesi."));
    CreateDocOptions options;
    co_await db.createDoc(QStringLiteral("# Trip notes\n\nTrains, rooms and a map of the old town."), options);
    // The four to-dos cover each pairing of ticked or open with plain or bold. The first block is
    // the line by which run() finds this memo again.
    const NoteDoc doc({
        DocBlock{.text = QStringLiteral("Weekend plans")},
        todo(QStringLiteral("Buy groceries for the week"), true),
        todo(QStringLiteral("Call the plumber"), true, true),
        todo(QStringLiteral("Water the plants #home"), false),
        todo(QStringLiteral("Pay the electricity bill"), false, true),
        DocBlock{.text = QStringLiteral("Packing for the trip:")},
        DocBlock{.kind = BlockKind::Bullet, .text = QStringLiteral("Rain jacket and boots")},
        DocBlock{.kind = BlockKind::Bullet, .text = QStringLiteral("Chargers")},
        DocBlock{.kind = BlockKind::Ordered, .text = QStringLiteral("Book the train")},
        DocBlock{.kind = BlockKind::Ordered, .text = QStringLiteral("Print the tickets")},
    });
    co_await db.insert(doc.join(true), doc);
    // The trash: a Space, an article and two memos, one of them deleted 27
    // days ago so that its few remaining days show.
    const Project archive = co_await db.createProject(QStringLiteral("Archive 2025"), QString(),
                                                      QStringLiteral("Old client work and receipts"));
    co_await db.deleteProject(archive.uuid);
    // The one article put in the trash here; settingsDialog() looks through the trash for a note
    // of kind Doc and selects it.
    const Note talk =
        co_await db.createDoc(QStringLiteral("# Conference talk draft\n\nOpening: why small notes beat big plans.\n\n"
                                             "## Outline\n\n- The problem\n- Three habits\n- What to try on Monday\n"),
                              options);
    co_await TrashStore::deleteNote(db, talk);
    const Note shopping = co_await db.insert(QStringLiteral("Old shopping list\nmilk, eggs, coffee beans"));
    co_await TrashStore::deleteNote(db, shopping);
    const Note parcel = co_await db.insert(QStringLiteral("Pick up the parcel before Friday"));
    co_await TrashStore::deleteNote(db, parcel);
    // Has to follow deleteNote(), because it moves back a deletion time that must already be
    // there.
    co_await moveDeletionBack(db, parcel.uuid, 27);

    // The picture is stored before the two documents that show it are created, the field guide and
    // the paper. A failed write is reported on stderr and does not stop the run or change its exit
    // code; the documents are still created.
    ImageStore::warmUp();
    if (const auto written = ImageStore::writeImage(QStringLiteral("orchard-map.png"), orchardMap()); !written)
        std::fprintf(stderr, "screenshots: the orchard map could not be written\n");
    co_await db.createDoc(QString::fromUtf8(kFieldGuide), options);
    // A fresh set of options, so that the kind set for the map does not carry over to other
    // documents made with the first one.
    CreateDocOptions mindMap;
    mindMap.kind = NoteKind::Mindmap;
    co_await db.createDoc(gardenYear(), mindMap);
    co_await preparePaper(db);
}

// The highlights made in preparePaper() quote passages of this text word for word, so a change to
// the abstract or to the first lines of sections 1 and 2 has to be made in both places. The
// heading is the title paperReader() searches for, and the picture is the one prepareLibrary()
// stored.
const char *const kPaper = R"md(# Scaling Laws for Small Notes

**Ada Lovelace**1 **Alan Turing**1,2 **Grace Hopper**2 **Edsger Dijkstra**3

†Analytical Engines Lab ‡Institute of Compilers

We study how the usefulness of a personal note collection grows with the number of notes, the time spent revisiting them and the quality of their links. Across three years of anonymised libraries we find that usefulness follows a power law in each factor, with an exponent that depends on how often notes are linked, and we propose a simple rule for when to prune.

## 1 Introduction

Notes are cheap to write and expensive to find again. Prior work [ABC+21, LOV19] measured recall on fixed benchmarks; we instead model usefulness $U$ as a function of the library size $N$ and the review time $T$.

$$
U(N, T) = \left(\frac{N_c}{N}\right)^{\alpha_N} + \left(\frac{T_c}{T}\right)^{\alpha_T}
$$

## 2 Method

We fit the exponents by least squares on log-scaled data, holding $\alpha_N < 1$ fixed in the ablation.

![](orchard-map.png)

Figure 1: Usefulness against library size for three review budgets.

| Library | Notes | $\alpha_N$ |
|:--|--:|--:|
| Small | 1,200 | 0.31 |
| Large | 48,000 | 0.27 |
)md";

// A paper note with highlights, a comment and a gloss, for the reader.
QCoro::Task<> preparePaper(NotesDb &db)
{
    CreateDocOptions options;
    options.docFormat = DocFormat::Paper;
    const Note paper = co_await db.createDoc(QString::fromUtf8(kPaper), options);
    // Each draft names its note, the quoted passage, a slot left empty here, the comment or gloss,
    // and the colour. The second has a colour alone, so a highlight without a comment is shown
    // too; the third uses "vocab" in the colour's place for its gloss.
    const QList<AnnotationDraft> drafts = {
        {paper.uuid, QStringLiteral("usefulness follows a power law in each factor"), QString(),
         QStringLiteral("The main claim."), QStringLiteral("amber")},
        {paper.uuid, QStringLiteral("Notes are cheap to write and expensive to find again."), QString(), QString(),
         QStringLiteral("sky")},
        {paper.uuid, QStringLiteral("least squares"), QString(), QStringLiteral("最小二乘"), QStringLiteral("vocab")},
        {paper.uuid, QStringLiteral("propose a simple rule for when to prune"), QString(),
         QStringLiteral("Check against the ablation."), QStringLiteral("violet")},
    };
    // Written one after the other, each awaited before the next, so they are stored in the order
    // of the list.
    for (const AnnotationDraft &draft : drafts)
        co_await AnnotationStore::upsertAnnotation(db, draft);
}

// Spaces three levels deep (Chinese and Latin names), a second top-level
// Space, an archived one, a pending agent proposal and a workspace folder of
// Markdown files for the link dialog.
QCoro::Task<> prepareSpaces(NotesDb &db)
{
    // A check of its own, apart from the one in prepareLibrary(): a library that has notes but no
    // Spaces still gets them, and one that has Spaces keeps them unchanged.
    if (!(co_await db.listProjects(true)).isEmpty())
        co_return;
    const QString folder = QDir::home().filePath(QStringLiteral("Documents/Research"));
    // Makes the research folder and its subfolder in one call. It comes before the files because
    // QFile creates a file but not the folder it lies in.
    QDir().mkpath(folder + QStringLiteral("/drafts"));
    // The padding gives the files clearly different sizes: 16 + 1800 = 1816 bytes, 10 bytes, and
    // 12 + 5200 = 5212 bytes. One of them lies in a subfolder.
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("reading-notes.md"), QByteArray("# Reading notes\n") + QByteArray(1800, 'x')},
        {QStringLiteral("outline.md"), "# Outline\n"},
        {QStringLiteral("drafts/chapter-1.md"), QByteArray("# Chapter 1\n") + QByteArray(5200, 'y')},
    };
    for (const auto &[name, bytes] : files) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    // Parents come before children, since each child is created with its parent's uuid: research,
    // then papers, then spring make the three levels. The research Space alone gets the workspace
    // folder, which spaces() later hands to the link dialog.
    const Project research = co_await db.createProject(QStringLiteral("研究 Research"), QString(),
                                                       QStringLiteral("Reading and writing"), folder);
    const Project papers = co_await db.createProject(QStringLiteral("论文 Papers"), research.uuid);
    const Project spring = co_await db.createProject(QStringLiteral("2026 春季"), papers.uuid);
    const Project home = co_await db.createProject(QStringLiteral("家 Home"), QString());
    const Project old = co_await db.createProject(QStringLiteral("旧项目 Old project"), QString());
    // Creation is given no status, so the Space is made like the others and archived by a separate
    // update.
    ProjectUpdate archive;
    archive.status = ProjectStatus::Archived;
    co_await db.updateProject(old.uuid, archive);
    CreateDocOptions options;
    options.projectUuid = spring.uuid;
    co_await db.createDoc(QStringLiteral("# 阅读清单\n\nPapers for the spring term."), options);
    options.projectUuid = home.uuid;
    co_await db.createDoc(QStringLiteral("# Garden plan"), options);
    // A proposal as the agents' script leaves it, written beside the store.
    SqliteConnection file;
    // A second connection to the same database file, so the row goes in without NotesDb taking
    // part. This runs before the application starts, and run() reloads the lists after that. The
    // proposal belongs to the papers Space and names no target note.
    file.openFile(QDir(db.root()).filePath(QStringLiteral("tessaline.db")));
    file.execute(QStringLiteral("INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                                "proposed_content, source_agent, set_as_main, status, created_at) "
                                "VALUES ('screenshot-proposal', ?, '', 'doc', 'Notes', '', '# Notes', 'claude', 0, "
                                "'pending', 1)"),
                 {papers.uuid});
}

// Two devices this library already synchronises with: a laptop synced a
// few minutes ago and a desktop never synced yet.
QCoro::Task<> prepareDevices(NotesDb &db)
{
    // Devices are added when none is known yet. syncPages() expects exactly two, so a library that
    // already has another number of peers makes that scene fail.
    if (!(co_await TrustedDevices::peers(db)).isEmpty())
        co_return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The third value is the last sync: 7 * 60 * 1000 = 420,000 ms before now for the laptop, and
    // nothing for the desktop, which stands for never.
    const QList<std::tuple<QString, QString, std::optional<qint64>>> devices = {
        {QStringLiteral("Lin's MacBook Air"), QStringLiteral("192.168.1.23"), now - 7 * 60 * 1000},
        {QStringLiteral("Studio desktop"), QStringLiteral("192.168.1.40"), std::nullopt},
    };
    // Both devices count as trusted since a day ago (86,400,000 ms). The increment in the loop
    // sets the second one 1 ms later, so the two times differ.
    qint64 trustedAt = now - 86400000;
    for (const auto &[name, host, lastSyncAt] : devices) {
        TrustedDevice device;
        // Fresh random values for each device. The id is a UUID in its usual form with hyphens but
        // no braces, 36 characters; the secret uses the form without hyphens, 32 hex digits.
        device.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        device.name = name;
        device.secret = QUuid::createUuid().toString(QUuid::Id128);
        device.trustedAt = trustedAt++;
        device.lastSyncAt = lastSyncAt;
        device.lastHost = host;
        co_await TrustedDevices::addPeer(db, device);
    }
}

// The reading scene with cards of each kind, a pinned one, an agent's
// proposal and a superseded card in its history.
QCoro::Task<> prepareMemory(NotesDb &db)
{
    MemoryScene reading;
    for (const MemoryScene &scene : co_await MemoryStore::listMemoryScenes(db)) {
        if (scene.slug == QStringLiteral("reading"))
            reading = scene;
    }
    // A scene that was not found leaves the default object with its empty uuid. Nothing is
    // reported here in that case; memoryScene() fails later when it misses the scene. Cards
    // already active mean that an earlier run or a user filled the scene.
    if (reading.uuid.isEmpty() || reading.activeCount > 0)
        co_return;
    // A coroutine lambda reads its captures through the closure object, also after a suspension.
    // The closure is therefore kept in a named local that outlives each awaited call. The strings
    // are taken by value so that they live in the coroutine itself and not in the caller's
    // expression.
    const auto add = [&db, &reading](MemoryItemKind kind, QString title, QString content, QString rationale,
                                     bool pinned) -> QCoro::Task<MemoryItem> {
        NewMemoryItem item;
        item.sceneUuid = reading.uuid;
        item.kind = kind;
        item.title = std::move(title);
        item.content = std::move(content);
        item.rationale = std::move(rationale);
        item.pinned = pinned;
        co_return co_await MemoryStore::createMemoryItem(db, item);
    };
    // Made first and kept, because its uuid is needed below to supersede it and so give the scene
    // a history.
    const MemoryItem old = co_await add(MemoryItemKind::Knowledge, QStringLiteral("Skim the abstract first"),
                                        QStringLiteral("Read the abstract and the figures before the text."),
                                        QString(), false);
    co_await add(MemoryItemKind::Knowledge, QStringLiteral("Methods before results"),
                 QStringLiteral("I judge a paper by its method section; results only count once the method holds."),
                 QStringLiteral("Said while reviewing three papers this month."), true);
    co_await add(MemoryItemKind::Principle, QStringLiteral("Summaries in three lines"),
                 QStringLiteral("Claim, evidence, what it changes for my work."), QString(), false);
    co_await add(MemoryItemKind::Example, QStringLiteral("A note I liked"),
                 QStringLiteral("The model is small, but the ablation in Table 3 shows the gain comes from the data, "
                                "not the size."),
                 QStringLiteral("Names the table and says why it matters."), false);
    MemoryItemReplacement replacement;
    replacement.title = QStringLiteral("Abstract, figures, then conclusion");
    replacement.content = QStringLiteral("Read the abstract, the figures and the conclusion before the body.");
    co_await MemoryStore::supersedeMemoryItem(db, old.uuid, replacement);
    // Created like any other card and turned into a proposal afterwards: the call sets neither
    // status nor source, so both are changed in the table directly. The order matters, as the
    // update finds the row by the uuid that the creation returned.
    const MemoryItem proposal = co_await add(MemoryItemKind::Principle, QStringLiteral("Keep a glossary"),
                                             QStringLiteral("New terms go to one glossary note per field."),
                                             QStringLiteral("Seen in four sessions."), false);
    // As the agents' script leaves a proposal.
    SqliteConnection file;
    file.openFile(QDir(db.root()).filePath(QStringLiteral("tessaline.db")));
    file.execute(QStringLiteral("UPDATE memory_items SET status = 'pending', source = 'claude-code' WHERE uuid = ?"),
                 {proposal.uuid});
}

// Fills the library, starts the application in the host's window and walks through the scenes once
// per theme. A scene that can't be shown reports to the failure log and returns, and the run goes
// on with the next, so one broken dialog costs its own pictures and a non-zero exit code. The
// scenes share one running window: each has to close what it opened and restore what it switched,
// or it shows up in the pictures that follow.
class ScreenshotDriver {
public:
    ScreenshotDriver(QString folder, QString language)
        : m_folder(std::move(folder))
        , m_language(std::move(language))
    {
        // Secrets of the prepared devices stay in memory: the private session
        // has no Secret Service.
        CredentialStore::setInstance(&m_secrets);
    }
    // The body of a destructor runs before the members are destroyed, so the global pointer is
    // cleared while the store it points to still exists.
    ~ScreenshotDriver() { CredentialStore::setInstance(nullptr); }

    QCoro::Task<int> run()
    {
        // The library is opened and filled before the application starts, so that its first load
        // already finds the notes, Spaces, devices and cards.
        co_await NotesDb::instance().open();
        co_await prepareLibrary(NotesDb::instance());
        co_await prepareSpaces(NotesDb::instance());
        co_await prepareDevices(NotesDb::instance());
        co_await prepareMemory(NotesDb::instance());
        // The host goes in before appMain(), which builds the home screen in the host's window;
        // the lookup after it searches that window.
        HostLink::install(&m_host);
        m_host.installExport();
        m_host.installPaperReader();
        co_await appMain();
        m_home = m_host.window().findChild<DesktopHome *>();
        if (!m_home)
            co_return fail("the home screen did not appear");
        // Anything other than "en" selects Chinese. The reload that follows reads the lists again,
        // so the scenes work on lists loaded after the switch.
        AppLocale::instance().setLanguage(m_language == QLatin1String("en") ? AppLanguage::En : AppLanguage::Zh);
        co_await m_home->state().reload(false);
        m_pane = qobject_cast<NoteListPane *>(m_home->noteListPane());
        // A copy of the note, taken once and used for both themes, so the memo has to survive the
        // scenes. confirmDialog() cancels its deletion for that reason too.
        const std::optional<Note> memo = findNote(QStringLiteral("Weekend plans"));
        if (!m_pane || !memo)
            co_return fail("the prepared memo is not listed");

        // The order of the scenes counts. The menu, the confirmation and the tool tip are taken
        // over the memo selected first, and exportDialog() works on the editor that fieldGuide()
        // leaves open.
        for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
            const QString theme = mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            AppTheme::instance().setMode(mode);
            m_home->state().selectNote(*memo);
            co_await settle();
            save(theme + QStringLiteral("-memo-todos"));
            co_await rowMenu(*memo, theme);
            co_await confirmDialog(*memo, theme);
            co_await tooltip(theme);
            co_await importDialog(theme);
            co_await fieldGuide(theme);
            co_await exportDialog(theme);
            co_await mindMap(theme);
            co_await spaces(theme);
            co_await memoryScene(theme);
            co_await settingsDialog(theme);
            co_await syncPages(theme);
            co_await paperReader(theme);
        }
        // Reached even when scenes failed, so the pictures of the others are in the folder
        // although the exit code is 1.
        co_return fail.any() ? 1 : 0;
    }

private:
    // Looks at the notes the list shows at the moment, not at the whole library, so a filter left
    // on by an earlier scene can hide a note that exists. The title has to match exactly and the
    // first match wins.
    std::optional<Note> findNote(const QString &title) const
    {
        for (const Note &note : m_home->state().lists().visibleNotes()) {
            if (note.title == title)
                return note;
        }
        return std::nullopt;
    }

    // A fixed pause in which the event loop runs on, so that layout, painting and animations can
    // finish. It is also the step of the waiting loops below: 20 rounds make 9 seconds, 40 make
    // 18.
    QCoro::Task<> settle() { co_await QCoro::sleepFor(450ms); }

    // The paper in the reader's web page, with its annotations beside it.
    QCoro::Task<> paperReader(const QString &theme)
    {
        const std::optional<Note> paper = findNote(QStringLiteral("Scaling Laws for Small Notes"));
        if (!paper) {
            fail("the paper is not listed");
            co_return;
        }
        m_home->state().selectNote(*paper);
        co_await settle();
        auto *editor = m_home->findChild<DocEditor *>();
        if (editor)
            editor->setMode(DocMode::Reader);
        PaperReaderView *reader = editor ? editor->reader() : nullptr;
        // The reader gets its native view some time after the mode is switched. The loop gives up
        // after about 18 seconds, and ends at once when there is no editor or reader to wait for.
        for (int i = 0; i < 40 && reader && !reader->hostView(); ++i)
            co_await settle();
        // Stays null when the editor, the reader or its view is missing, or when the view is of
        // another class, so the one check below covers these cases.
        auto *native = reader ? qobject_cast<PaperReaderNativeView *>(reader->hostView()) : nullptr;
        if (!native) {
            fail("the paper reader did not show its page");
            co_return;
        }
        // A highlight and a typeset formula both have to be in the page before the picture is
        // taken. When they don't appear in 40 rounds the scene goes on and saves what is there,
        // without reporting a failure.
        for (int i = 0; i < 40; ++i) {
            bool ready = false;
            bool answered = false;
            native->page()->runJavaScript(QStringLiteral("!!document.querySelector('mark.tq-hl') && "
                                                         "!!document.querySelector('.katex')"),
                                          [&](const QVariant &value) {
                                              ready = value.toBool();
                                              answered = true;
                                          });
            co_await settle();
            if (answered && ready)
                break;
        }
        // The sidebar may still be open from the previous theme, so it is asked for when closed.
        if (!reader->sidebarOpen())
            reader->openAnnotationsEntry();
        co_await settle();
        save(theme + QStringLiteral("-paper-reader"));
    }

    // The document with every block type, from its top to its end.
    QCoro::Task<> fieldGuide(const QString &theme)
    {
        const std::optional<Note> guide = findNote(QStringLiteral("Field guide to the orchard"));
        if (!guide) {
            fail("the field guide is not listed");
            co_return;
        }
        m_home->state().selectNote(*guide);
        co_await settle();
        auto *editor = m_home->findChild<DocEditor *>();
        MarkdownView *view = editor ? editor->preview() : nullptr;
        if (!view) {
            fail("the field guide is not shown rendered");
            co_return;
        }
        // The first formula starts the math engine; give it time to come up.
        for (int i = 0; i < 30 && !MathTypesetter::instance().lookup(QStringLiteral("A = \\pi r^2"), false).picture;
             ++i)
            co_await QCoro::sleepFor(300ms);
        co_await settle();
        QScrollBar *bar = editor->previewScroll()->verticalScrollBar();
        // One picture per page step. With a maximum of 1500 and a step of 700 this gives 1 + 2 = 3
        // pages, at offsets 0, 700 and 1400. A document that fits has a maximum of 0 and gives one
        // page; the lower bound of 1 keeps a zero step from dividing by zero. The loop below stops
        // at four pictures however long the document is.
        const int pages = bar ? 1 + bar->maximum() / std::max(1, bar->pageStep()) : 1;
        for (int page = 0; page < std::min(pages, 4); ++page) {
            if (bar)
                bar->setValue(page * bar->pageStep());
            co_await settle();
            save(theme + QStringLiteral("-document-") + QString::number(page + 1));
        }
        // Source beside the rendered page, then the page with its outline.
        if (bar)
            bar->setValue(0);
        editor->setMode(DocMode::Split);
        // The source editor scrolls on its own, so it is set to the top separately from the
        // rendered page.
        editor->sourceEditor()->verticalScrollBar()->setValue(0);
        co_await settle();
        save(theme + QStringLiteral("-document-split"));
        // Back to the plain preview, the mode in which the export scene finds the editor next.
        editor->setMode(DocMode::Preview);
        editor->toggleOutline();
        co_await settle();
        save(theme + QStringLiteral("-document-outline"));
        // The second toggle undoes the first, so the next theme starts with the outline as it was
        // here.
        editor->toggleOutline();
    }

    // A 60-node mind map on its canvas, fitted to the view.
    QCoro::Task<> mindMap(const QString &theme)
    {
        const std::optional<Note> map = findNote(QStringLiteral("Garden year"));
        if (!map) {
            fail("the mind map is not listed");
            co_return;
        }
        m_home->state().selectNote(*map);
        co_await settle();
        auto *editor = m_home->findChild<MindMapEditor *>();
        // The 60 boxes are the nodes of gardenYear(). Comparing the count also catches a canvas
        // that has not been laid out yet, or a different map under the same title.
        if (!editor || editor->canvas()->layout().boxes.size() != 60) {
            fail("the mind map is not shown on its canvas");
            co_return;
        }
        save(theme + QStringLiteral("-mind-map"));
    }

    // The export dialog over the field guide, its preview paged sideways
    // (page one and the next in view); then the guide exported as PDF and
    // its first page drawn by pdftoppm.
    QCoro::Task<> exportDialog(const QString &theme)
    {
        auto *frame = m_home->findChild<DocEditor *>();
        if (!frame || !frame->exportButton()) {
            fail("the document editor has no export button");
            co_return;
        }
        // Goes through the button as a user would, so the scene also shows that the button opens
        // the dialog.
        frame->exportButton()->click();
        co_await settle();
        auto *dialog = m_home->window()->findChild<ExportDialog *>();
        // The dialog is meant to be seen with page one and the next in view, so a preview of one
        // page counts as a failure. If the dialog did open, it is rejected before returning and
        // does not cover the later scenes.
        if (!dialog || !dialog->preview() || dialog->preview()->pages().size() < 2) {
            fail("the export dialog did not show a preview of two pages or more");
            if (dialog)
                dialog->reject();
            co_return;
        }
        co_await settle();
        save(theme + QStringLiteral("-export-dialog"));

        // The name has the language but not the theme, "en-export.pdf" for instance, so the light
        // pass writes over the file of the dark one.
        const QString pdf = QDir(m_folder).filePath(m_language + QStringLiteral("-export.pdf"));
        // Answers the question for a save path without a file chooser, which would wait for a
        // user. The path is captured by value, so the picker does not depend on this function's
        // locals. It is taken out again right after the export.
        ExportService::setSavePathPickerForTesting([pdf](const QString &, ExportFormat) { return pdf; });
        // A PDF left by an earlier pass or run must not pass for the new one when pdftoppm reads
        // it below. A missing file does no harm here.
        QFile::remove(pdf);
        co_await dialog->run();
        ExportService::setSavePathPickerForTesting({});
        co_await settle();
        save(theme + QStringLiteral("-export-saved"));
        dialog->accept();
        co_await settle();
        // Dark is the first of the two passes, so the page is drawn once per run.
        if (theme == QStringLiteral("dark")) {
            QProcess render;
            render.start(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                          QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                          pdf, QDir(m_folder).filePath(m_language + QStringLiteral("-export-pdf-page1"))});
            // Blocks this thread for up to a minute, which is fine with no dialog left open to
            // repaint. A pdftoppm that is not installed ends here too, because waiting on a
            // process that did not start returns false. With -singlefile the tool adds ".png" to
            // the name given, without a page number.
            if (!render.waitForFinished(60000) || render.exitCode() != 0)
                fail("the exported PDF could not be drawn");
            else
                std::printf("%s\n", qPrintable(QDir(m_folder).filePath(m_language + QStringLiteral("-export-pdf-page1.png"))));
        }
    }

    // The row's menu, opened the way a secondary click opens it.
    QCoro::Task<> rowMenu(const Note &note, const QString &theme)
    {
        NoteListView *view = m_pane->listView();
        const int row = view->noteModel()->rowOf(note.uuid);
        const QRect rect = view->visualRect(view->noteModel()->index(row));
        const QPoint at = view->viewport()->mapToGlobal(rect.center());
        // Emitted from the event loop, not from here: a handler that runs the menu with exec()
        // returns once the menu is closed, and the lines below need it open. With the view as
        // context the call is dropped if the view is gone by then.
        QTimer::singleShot(0, view, [view, row, at] { Q_EMIT view->menuRequested(row, at); });
        co_await settle();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            fail("the row menu did not open");
            co_return;
        }
        // The pointer rests on the first item, as it would after a click.
        menu->setActiveAction(menu->actions().value(0));
        co_await settle();
        save(theme + QStringLiteral("-row-menu"));
        menu->close();
        co_await settle();
    }

    QCoro::Task<> confirmDialog(const Note &note, const QString &theme)
    {
        // A QCoro task starts running when it is called, so the dialog comes up although nothing
        // has awaited the task yet. Awaiting it here would wait for an answer that is given
        // further down.
        QCoro::Task<> asking = m_pane->listActions().deleteNote(note);
        co_await settle();
        QDialog *dialog = nullptr;
        // Earlier dialogs of the same object name may still exist hidden, so a visible one is
        // picked.
        for (QDialog *open : m_home->window()->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            if (open->isVisible())
                dialog = open;
        }
        if (!dialog) {
            fail("the confirmation dialog did not open");
            co_return;
        }
        save(theme + QStringLiteral("-confirm-dialog"));
        // Cancelling keeps the memo in the list, where the next theme needs it. It also lets the
        // pending task end, which is awaited next.
        dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        co_await std::move(asking);
        co_await settle();
    }

    QCoro::Task<> tooltip(const QString &theme)
    {
        QWidget *button = m_pane->findChild<QWidget *>(QStringLiteral("NewMemoButton"));
        QWidget *tipped = nullptr;
        // Takes the first visible widget that has a tool tip, so which tip is shown depends on the
        // order of the widget tree.
        for (QWidget *widget : m_home->findChildren<QWidget *>()) {
            if (widget->isVisible() && !widget->toolTip().isEmpty()) {
                tipped = widget;
                break;
            }
        }
        if (!tipped || !button) {
            fail("no widget with a tool tip");
            co_return;
        }
        // Shown by hand at the middle of the widget's lower edge, with no need to move the pointer
        // there and wait for the hover delay.
        QToolTip::showText(tipped->mapToGlobal(QPoint(tipped->width() / 2, tipped->height())), tipped->toolTip(),
                           tipped);
        co_await settle();
        save(theme + QStringLiteral("-tooltip"));
        QToolTip::hideText();
        co_await settle();
    }

    QCoro::Task<> importDialog(const QString &theme)
    {
        QFileDialog *dialog = createImportDialog(m_home);
        // open() returns at once; exec() would hold this coroutine until someone closed the
        // dialog.
        dialog->open();
        co_await settle();
        save(theme + QStringLiteral("-import-dialog"));
        dialog->reject();
        // The dialog is created anew for each theme, so this one is given up, through the event
        // loop, once it is closed.
        dialog->deleteLater();
        co_await settle();
    }

    // The settings dialog on its General tab, then on the trash with a Space
    // and with an article selected.
    QCoro::Task<> settingsDialog(const QString &theme)
    {
        // The task lasts as long as the dialog is open. It is kept and awaited after the close
        // button is clicked, so the scene ends with the dialog really finished.
        QCoro::Task<> open = m_home->openSettings(DesktopSettingsTab::General, AgentPanelTab::Rules);
        co_await settle();
        auto *dialog = m_host.window().findChild<DesktopSettingsDialog *>();
        if (!dialog) {
            fail("the settings dialog did not open");
            co_return;
        }
        save(theme + QStringLiteral("-settings-general"));
        dialog->selectTab(DesktopSettingsTab::Trash);
        // Null when the selected page is not the trash; the wait and the check below both allow
        // for that.
        auto *trash = dynamic_cast<TrashPage *>(dialog->page());
        // The first load purges and reads the whole trash: give it time.
        for (int i = 0; i < 20 && trash && trash->state().screen() == TrashPageState::Screen::Loading; ++i)
            co_await settle();
        co_await settle();
        if (!trash || trash->state().screen() != TrashPageState::Screen::Lists) {
            // The message carries the number of the screen reached and the load error, with -1 for
            // a page that was not found, so a failed run can be told apart from its log.
            fail(qPrintable(QStringLiteral("the trash did not list its items (screen %1, %2)")
                                .arg(trash ? int(trash->state().screen()) : -1)
                                .arg(trash ? trash->state().loadError() : QString())));
        } else {
            save(theme + QStringLiteral("-settings-trash-space"));
            // The prepared trash holds one article. Were there more, the last would stay selected.
            for (const Note &note : trash->state().notes()) {
                if (note.kind == NoteKind::Doc)
                    trash->select(TrashRules::noteKey(note.uuid));
            }
            co_await settle();
            save(theme + QStringLiteral("-settings-trash-article"));
        }
        dialog->closeButton()->click();
        co_await std::move(open);
        co_await settle();
    }

    // The Sync & Devices page with its two devices; then the pairing dialog
    // waiting while another device (a device process on loopback whose user
    // has not answered yet) shows the same code. The device process is the
    // tests' own, so that scene needs a build with tests.
    QCoro::Task<> syncPages(const QString &theme)
    {
        QCoro::Task<> open = m_home->openSettings(DesktopSettingsTab::Sync, AgentPanelTab::Rules);
        co_await settle();
        auto *dialog = m_host.window().findChild<DesktopSettingsDialog *>();
        auto *panel = dialog ? dialog->findChild<SyncSettingsPanel *>() : nullptr;
        for (int i = 0; i < 20 && panel && !panel->isLoaded(); ++i)
            co_await settle();
        // Two is the number prepareDevices() adds. This also has to hold in the second theme,
        // which is why the pairing below ends in a refusal.
        if (!panel || panel->devices().size() != 2)
            fail("the Sync & Devices page did not list the two devices");
        else
            save(theme + QStringLiteral("-settings-sync"));
        if (dialog)
            dialog->closeButton()->click();
        co_await std::move(open);
        co_await settle();

#ifdef TESSALINE_SYNC_DEVICE_CHILD
        // Declared before the process that uses it, so it is destroyed after it: the folder is
        // removed once the device process object is gone.
        const QTemporaryDir otherRoot;
        DeviceProcess other(otherRoot.path());
        // Sent before the connection is made, so that the request is held when it arrives and the
        // waiting card stays up long enough for a picture.
        other.call(DeviceProcess::Json{{"cmd", "pairPolicy"}, {"policy", "hold"}});
        auto result = std::make_shared<std::optional<QString>>();
        // The guarded pointer turns null if the dialog is deleted while this coroutine is
        // suspended; it is checked after the waits.
        QPointer<PairDialog> pairing = new PairDialog(&m_host.window(), SyncService::instance(), result);
        QCoro::Task<> connecting =
            pairing->connectTo(Peer{other.id(), QStringLiteral("Kitchen iMac"), QStringLiteral("127.0.0.1"), other.port()});
        // The card shows once the other device holds the request.
        for (int i = 0; i < 20 && other.call(DeviceProcess::Json{{"cmd", "pairWaiting"}}).get<int>() == 0; ++i)
            co_await settle();
        co_await settle();
        if (!pairing || pairing->code().isEmpty())
            fail("the pairing dialog did not reach its waiting card");
        else
            save(theme + QStringLiteral("-pair-waiting"));
        // The refusal lets the pending connection end, and no third device joins the list.
        other.call(DeviceProcess::Json{{"cmd", "answerPair"}, {"allowed", false}});
        co_await std::move(connecting);
        if (pairing)
            pairing->finish(std::nullopt);
        co_await settle();
#endif
    }

    std::optional<Project> findSpace(const QString &name) const
    {
        for (const Project &project : m_home->state().lists().projects()) {
            if (project.name == name)
                return project;
        }
        return std::nullopt;
    }

    // The Spaces tree opened three levels deep with the archived group open,
    // its row menu, the Space dialog for a sub-Space and the link dialog.
    QCoro::Task<> spaces(const QString &theme)
    {
        SpacesActions &actions = m_home->spaces();
        const std::optional<Project> papers = findSpace(QStringLiteral("论文 Papers"));
        const std::optional<Project> research = findSpace(QStringLiteral("研究 Research"));
        if (!papers || !research) {
            fail("the prepared Spaces are missing");
            co_return;
        }
        if (!actions.expanded().contains(papers->uuid))
            actions.expandAncestors(papers->uuid);
        // The tree keeps its state between themes, so the toggle is used when the group is closed;
        // toggling each time would close it in the second pass.
        if (!actions.archivedOpen())
            actions.toggleArchived();
        co_await actions.filterByProject(research->uuid);
        co_await settle();
        save(theme + QStringLiteral("-spaces-tree"));

        auto *section = m_home->findChild<SpacesSection *>();
        SpaceRow *row = section ? section->row(papers->uuid) : nullptr;
        if (!row) {
            fail("the Spaces row is not shown");
            co_return;
        }
        const QPoint at = row->mapToGlobal(QPoint(60, row->height() / 2));
        // Sent from the event loop for the same reason as in rowMenu().
        QTimer::singleShot(0, row, [row, at] { Q_EMIT row->contextMenuRequested(at); });
        co_await settle();
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // value(0) gives a null action for an empty menu, where at(0) would not be allowed.
            menu->setActiveAction(menu->actions().value(0));
            co_await settle();
            save(theme + QStringLiteral("-space-menu"));
            menu->close();
        } else {
            // Reported without returning, since the two dialogs that follow do not depend on the
            // menu.
            fail("the Space menu did not open");
        }
        co_await settle();

        // Asks for a new Space under papers. The dialog is rejected below, so the tree looks the
        // same in the next theme, and the task can be awaited to its end.
        QCoro::Task<> creating = actions.createProject(papers->uuid);
        co_await settle();
        if (auto *dialog = m_home->window()->findChild<ProjectDialog *>()) {
            dialog->moreToggle()->click();
            co_await settle();
            save(theme + QStringLiteral("-space-dialog"));
            dialog->reject();
        } else {
            fail("the Space dialog did not open");
        }
        co_await std::move(creating);
        co_await settle();

        // Opens on the folder that prepareSpaces() filled with Markdown files. The dialog is
        // rejected later, so nothing is linked and the task's result is not used.
        QCoro::Task<std::optional<QList<LocalMdEntry>>> linking =
            showLinkLocalDocsDialog(m_home, {}, research->workspacePath);
        co_await settle();
        if (auto *dialog = m_home->window()->findChild<LinkLocalDocsDialog *>()) {
            // The row is missing when the folder lists no files; the picture is then taken with
            // nothing chosen.
            if (QAbstractButton *first = dialog->row(0))
                first->click();
            co_await settle();
            save(theme + QStringLiteral("-link-dialog"));
            dialog->reject();
        } else {
            fail("the link dialog did not open");
        }
        co_await std::move(linking);
        // The next theme's scenes start from All again.
        co_await actions.filterByProject(research->uuid);
        co_await settle();
    }

    // The reading scene's page with its history open.
    QCoro::Task<> memoryScene(const QString &theme)
    {
        std::optional<MemoryScene> reading;
        for (const MemoryScene &scene : m_home->state().lists().memoryScenes()) {
            if (scene.slug == QStringLiteral("reading"))
                reading = scene;
        }
        if (!reading) {
            fail("the reading scene is missing");
            co_return;
        }
        m_home->memoryScenes().selectMemoryScene(reading->uuid);
        co_await settle();
        MemorySceneView *page = m_home->memorySceneView();
        // An open history is left alone, so the toggle can't close it in the second theme.
        if (!page->historyExpanded())
            page->toggleHistory();
        co_await settle();
        save(theme + QStringLiteral("-memory-scene"));
        if (auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("sceneScroll"))) {
            // The history lies at the end of the page, so a second picture is taken from the
            // bottom. The bar goes back to 0 afterwards, or the next theme's first picture would
            // start down there.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            co_await settle();
            save(theme + QStringLiteral("-memory-scene-history"));
            scroll->verticalScrollBar()->setValue(0);
        }
        // The next theme's scenes start from All again.
        co_await m_home->state().filterByKind(std::nullopt);
        co_await settle();
    }

    void save(const QString &name)
    {
        const QString path = QDir(m_folder).filePath(m_language + QLatin1Char('-') + name + QStringLiteral(".png"));
        // The whole screen: popup menus and tool tips are windows of their own.
        if (!saveScreen(path))
            fail(qPrintable(QStringLiteral("cannot write ") + path));
    }

    QString m_folder;
    QString m_language;
    MemoryCredentialStore m_secrets;
    ScreenshotHost m_host;
    // Found in the host's window once the application has started, and null until then. run()
    // stops when it is missing, so the scenes use it unchecked.
    DesktopHome *m_home = nullptr;
    // Set and checked in run() together with the memo, before the first scene.
    NoteListPane *m_pane = nullptr;
    // Called like a function with a message, and asked at the end whether anything was reported.
    FailureLog fail{"screenshots"};
};

} // namespace

int main(int argc, char **argv)
{
    // The driver is passed as a type, not as an object: the shared entry point builds it from the
    // folder and the language and uses its run().
    return runScreenshotTool<ScreenshotDriver>(argc, argv, "tessaline-screenshots");
}
