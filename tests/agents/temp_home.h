/*
 * Changes HOME for the whole process and puts it back in the destructor, so instances may nest as
 * long as they are destroyed in the reverse order of their creation.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// HOME pointed at a fresh empty folder (or unset, or set empty) while it
// lives, then put back.
class TempHome {
public:
    enum class Mode { Folder, Unset, Empty };

    explicit TempHome(Mode mode = Mode::Folder)
        : m_previous(qgetenv("HOME"))
        , m_hadHome(qEnvironmentVariableIsSet("HOME"))
    {
        if (mode == Mode::Folder)
            qputenv("HOME", QFile::encodeName(m_dir.path()));
        else if (mode == Mode::Empty)
            qputenv("HOME", QByteArray());
        else
            qunsetenv("HOME");
    }
    ~TempHome()
    {
        if (m_hadHome)
            qputenv("HOME", m_previous);
        else
            qunsetenv("HOME");
    }
    Q_DISABLE_COPY_MOVE(TempHome)

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

private:
    // Destroyed only after the destructor's body has run, so HOME no longer names the folder when
    // it is deleted.
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadHome;
};
