#pragma once

#include "app/data/mirror/markdown_mirror.h"
#include "tests/data/notes_db_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

// An open store and a home folder of its own (HOME points at it while the
// test runs), with the mirror's folders under it.
class MirrorHomeFixture : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        ASSERT_TRUE(m_home.isValid());
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        openDb();
    }

    void TearDown() override
    {
        qputenv("HOME", m_previousHome);
        NotesDbFixture::TearDown();
    }

    NotesDb &db() { return NotesDb::instance(); }

    QString home() const { return m_home.path(); }
    QString mirrorRoot() const { return m_home.filePath(QStringLiteral("Tessaline")); }
    QString notesDir() const { return mirrorRoot() + QStringLiteral("/notes"); }
    QString rootPath(const QString &relative) const { return mirrorRoot() + u'/' + relative; }

    MirrorStats syncAll() { return DbTest::wait(MarkdownMirror(notesDir()).syncAll(db())); }

    // A statement of the test's own on the store's connection, as a peer's
    // rows or an upgrade write them.
    void execute(const QString &sql, const QVariantList &args = {})
    {
        auto job = [sql, args](SqliteConnection &connection) { connection.execute(sql, args); };
        DbTest::wait(db().run(std::move(job)));
    }

    Note memo(const QString &text) { return DbTest::wait(db().insert(text)); }
    Note doc(const QString &markdown, std::optional<QString> space = std::nullopt)
    {
        return DbTest::wait(db().createDoc(markdown, CreateDocOptions{.projectUuid = std::move(space)}));
    }
    Note reread(const Note &note) { return *DbTest::wait(db().findByUuid(note.uuid)); }

    // The names of the entries in a folder, hidden ones and links included,
    // in code-point order.
    static QStringList entriesOf(const QString &path)
    {
        QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }
    QStringList entries(const QString &relative) const { return entriesOf(rootPath(relative)); }

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    // The inode of path: a file rewritten by rename gets a new one.
    static ino_t inodeOf(const QString &path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    }

    QTemporaryDir m_home;
    QByteArray m_previousHome;
};
