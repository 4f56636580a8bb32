#pragma once

#include "app/agents/mcp_installer.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "tests/support/coro_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A library made by the application's own store with the shipped MCP script
// installed beside it, as an agent finds them; read back through the store.
class McpLibrary {
public:
    McpLibrary()
    {
        NotesDb::resetInstanceForTesting();
        TestCoro::wait(db().open(m_root.path()));
        m_script = McpInstaller::installScript(m_root.path(), McpInstaller::scriptAssetPath());
    }
    ~McpLibrary() { NotesDb::resetInstanceForTesting(); }

    static NotesDb &db() { return NotesDb::instance(); }
    QString root() const { return m_root.path(); }
    const QString &script() const { return m_script; }

    MemoryScene sceneBySlug(const QString &slug) const
    {
        for (const MemoryScene &scene : TestCoro::wait(MemoryStore::listMemoryScenes(db()))) {
            if (scene.slug == slug)
                return scene;
        }
        ADD_FAILURE() << "no scene " << slug.toStdString();
        return {};
    }

    QVariant scalar(const QString &sql) const
    {
        auto job = [sql](SqliteConnection &c) { return c.rawQuery(sql).value(0).value(QStringLiteral("v")); };
        return TestCoro::wait(db().run(std::move(job)));
    }

    // Rows an agent may write: cards, scenes, proposals and persona codes.
    int agentRowCount() const
    {
        return scalar(QStringLiteral(
                          "SELECT (SELECT COUNT(*) FROM memory_items) + (SELECT COUNT(*) FROM memory_scenes) + "
                          "(SELECT COUNT(*) FROM proposals) + "
                          "(SELECT COUNT(*) FROM memory_scenes WHERE mbti IS NOT NULL) AS v"))
            .toInt();
    }

    QString integrity() const { return scalar(QStringLiteral("SELECT integrity_check AS v FROM pragma_integrity_check")).toString(); }

private:
    QTemporaryDir m_root;
    QString m_script;
};

// A child process spoken to in JSON, one object a line each way.
class JsonLineProcess {
public:
    void start(const QString &program, const QStringList &arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(30000)) << m_process.errorString().toStdString();
    }

    // Closes its input and waits for it to end; its exit code.
    int finish()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        return m_process.exitCode();
    }

    void send(const QJsonObject &message) { sendLine(QJsonDocument(message).toJson(QJsonDocument::Compact)); }
    void sendLine(const QByteArray &line) { m_process.write(line + '\n'); }

    QJsonObject read() { return QJsonDocument::fromJson(readLine()).object(); }

    // The next line as written, line feed included; empty when none came.
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000)) {
                ADD_FAILURE() << "no answer from " << m_process.program().toStdString();
                return {};
            }
        }
        return m_process.readLine();
    }

private:
    QProcess m_process;
};
