// Types into a real memo editor until it is killed: the child process of the
// memo kill trial (tests/ui/memo/memo_kill_trial_test.cpp).
//
//     memo_typing_child <library folder> <seed> [steady]
//
// Opens the library in that folder, creates one empty memo, shows it in the
// home screen's editor pane and types into it with key events, one letter or
// space at a time with random pauses of at most 300 ms. With "steady" it
// types a key every 100 ms for 5 s instead, then stops typing and waits. It
// writes to stdout, each line flushed at once:
//
//     memo <uuid>                          the memo is open, typing starts
//     typed <monotonic ms> <text on screen> after each key has been handled
//     done                                 steady typing has ended
//
// The times are CLOCK_MONOTONIC milliseconds, which the parent reads too.
// The parent provides the environment: a private HOME and the offscreen
// platform.

#include "app/data/store/notes_db.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/memo/rich_note_editor.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <cstdio>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxPauseMs = 300;
constexpr int steadyPauseMs = 100;
constexpr qint64 steadyForMs = 5000;

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Typist {
public:
    Typist(QString root, quint32 seed, bool steady)
        : m_root(std::move(root))
        , m_random(seed)
        , m_steady(steady)
    {
    }

    // Opens the memo and starts typing; on any failure says why and ends the
    // process with status 1.
    QCoro::Task<> start()
    {
        try {
            co_await _open();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "the memo editor did not open: %s\n", error.what());
            QCoreApplication::exit(1);
        }
    }

private:
    QCoro::Task<> _open()
    {
        NotesDb &db = NotesDb::instance();
        co_await db.open(m_root);
        const Note memo = co_await db.insert(QString());
        m_state = std::make_unique<DesktopHomeState>();
        m_pane = std::make_unique<EditorPane>(*m_state);
        m_pane->resize(900, 600);
        m_pane->show();
        co_await m_state->reload(false);
        for (const Note &listed : m_state->lists().visibleNotes()) {
            if (listed.uuid == memo.uuid)
                m_state->selectNote(listed);
        }
        auto *editor = qobject_cast<MemoEditorPane *>(m_pane->editor());
        if (!editor)
            throw std::runtime_error("the selected memo has no memo editor");
        m_field = editor->editor()->textField(0);
        m_field->moveCursor(QTextCursor::End);
        say(u"memo "_s + memo.uuid);
        _typeNext();
    }

    void _typeNext()
    {
        // A letter first: a memo of blanks only is not stored.
        static const QString letters = u"abcdefghijklmnopqrstuvwxyz"_s;
        const bool space = m_typed > 0 && m_random.bounded(6) == 0;
        const QChar key = space ? u' ' : letters.at(m_random.bounded(int(letters.size())));
        QTest::keyClick(m_field, key.toLatin1());
        ++m_typed;
        const qint64 now = monotonicMs();
        if (m_typed == 1)
            m_firstKeyMs = now;
        say(u"typed %1 %2"_s.arg(now).arg(m_field->toPlainText()));
        if (!m_steady) {
            QTimer::singleShot(m_random.bounded(1, maxPauseMs + 1), [this] { _typeNext(); });
        } else if (now - m_firstKeyMs < steadyForMs) {
            QTimer::singleShot(steadyPauseMs, [this] { _typeNext(); });
        } else {
            say(u"done"_s);
        }
    }

    QString m_root;
    QRandomGenerator m_random;
    std::unique_ptr<DesktopHomeState> m_state;
    std::unique_ptr<EditorPane> m_pane;
    BlockTextField *m_field = nullptr;
    bool m_steady = false;
    int m_typed = 0;
    qint64 m_firstKeyMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tessaline"_s);
    const QStringList args = QCoreApplication::arguments();
    const bool steady = args.size() == 4 && args.at(3) == u"steady"_s;
    if (args.size() != 3 && !steady) {
        std::fputs("usage: memo_typing_child <library folder> <seed> [steady]\n", stderr);
        return 2;
    }
    Typist typist(args.at(1), args.at(2).toUInt(), steady);
    QTimer::singleShot(0, [&typist] { typist.start(); });
    return QApplication::exec();
}
