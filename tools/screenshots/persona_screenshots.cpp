// Renders the persona views and the proposal review on their own, offscreen,
// and saves them as PNG files in the folder given:
//
//     tessaline-persona-screenshots <folder>
//
// persona-stage-{light,dark}.png: the profile scene's stage with a persona,
// a summary and a few cards, and persona-stage-hover-{light,dark}.png the
// same with the pointer resting over the figure; mbti-picker-light.png: the picker with a
// persona chosen; proposal-review-{light,dark}.png: the review of a change
// to an existing note, in its line diff. The review reads a small library
// made in a temporary folder (scripts/persona_screenshots.sh runs it with a
// private HOME).

#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/proposals/proposal_review_dialog.h"
#include "app/ui/persona/mbti_picker_dialog.h"
#include "app/ui/theme/pal.h"
#include "app/ui/persona/persona_showcase_stage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <qcoro/qcorotask.h>

namespace {

PersonaShowcaseStageData sampleStage()
{
    PersonaShowcaseStageData data;
    data.scene.name = QStringLiteral("关于我");
    data.scene.summary = QStringLiteral("独立开发者，主力技术栈是 Qt 与 Python，偏好简洁、本地优先的架构。");
    data.scene.mbti = QStringLiteral("INTJ");
    const QStringList titles = {QStringLiteral("结论先行，少寒暄"), QStringLiteral("偏好可维护的小模块"),
                                QStringLiteral("周末写开源")};
    for (int i = 0; i < titles.size(); ++i) {
        MemoryItem item;
        item.title = titles.at(i);
        item.updatedAt = 10 - i;
        item.pinned = i == 0;
        data.activeItems.append(item);
    }
    data.knowledgeCount = 1;
    data.principleCount = 2;
    data.activeFilter = MemoryItemKind::Principle;
    return data;
}

// Lets the event loop run for ms (loads, layouts, a few animation frames).
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget &widget, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (!widget.grab().save(path, "PNG")) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

void addChangeProposal(const QString &dbPath, const QString &noteUuid)
{
    SqliteConnection file;
    file.openFile(dbPath);
    const QString proposed = QStringLiteral(
        "# Orchard survey plan\n\nWalk the rows every Monday morning.\nCount blossoms per tree.\n"
        "Photograph the north fence.\nNote any frost damage.\n\n## Tools\n\n- clipboard\n- camera\n- tape");
    file.execute(QStringLiteral("INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                                "proposed_content, source_agent, set_as_main, status, created_at) "
                                "VALUES ('p-change', '', ?, 'doc', 'Orchard survey plan', "
                                "'Weekly rhythm and a frost check', ?, 'claude', 0, 'pending', 2)"),
                 {noteUuid, proposed});
    file.execute(QStringLiteral("INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                                "proposed_content, source_agent, set_as_main, status, created_at) "
                                "VALUES ('p-new', '', '', 'mindmap', 'Harvest map', '', '# Harvest\\n\\n- apples', "
                                "'codex', 0, 'pending', 1)"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: tessaline-persona-screenshots <folder>\n";
        return 2;
    }
    QDir folder(arguments.at(1));
    folder.mkpath(QStringLiteral("."));
    AppLocale::instance().setValue(AppLanguage::En);

    QTemporaryDir library;
    NotesDb &db = NotesDb::instance();
    QCoro::waitFor(db.open(library.path()));
    const Note note = QCoro::waitFor(db.createDoc(QStringLiteral(
        "# Orchard survey plan\n\nWalk the rows every week.\nCount blossoms per tree.\nPhotograph the north fence.\n\n"
        "## Tools\n\n- clipboard\n- camera")));
    addChangeProposal(QDir(library.path()).filePath(QString::fromLatin1(NotesDb::fileName)), note.uuid);

    bool ok = true;
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        Pal::setBrightness(brightness);
        const QString theme = brightness == Brightness::Light ? QStringLiteral("light") : QStringLiteral("dark");
        QWidget page;
        page.setObjectName(QStringLiteral("page"));
        page.setStyleSheet(QStringLiteral("#page { background: %1; }").arg(Pal::page().name()));
        page.resize(980, 420);
        auto *stage = new PersonaShowcaseStage(sampleStage(), &page);
        stage->setGeometry(10, 10, 960, 400);
        page.show();
        settle(700);
        ok = save(page, folder, QStringLiteral("persona-stage-%1.png").arg(theme)) && ok;
        // The pointer resting over the figure: the stage tilts toward it.
        const QPointF over(200, 120);
        QMouseEvent move(QEvent::MouseMove, over, stage->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(stage, &move);
        settle(1500);
        ok = save(page, folder, QStringLiteral("persona-stage-hover-%1.png").arg(theme)) && ok;

        ProposalReviewDialog review(std::nullopt, std::nullopt, db);
        review.show();
        settle(800);
        ok = save(review, folder, QStringLiteral("proposal-review-%1.png").arg(theme)) && ok;

        if (brightness == Brightness::Light) {
            MbtiPickerDialog picker(QStringLiteral("enfp"));
            picker.show();
            settle(300);
            ok = save(picker, folder, QStringLiteral("mbti-picker-%1.png").arg(theme)) && ok;
        }
    }
    NotesDb::resetInstanceForTesting();
    return ok ? 0 : 1;
}
