#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A fake of the outside PDF converter: a shell script written by the
// test. It records its arguments, its model-source variable and its work
// folder (the "-o" argument) in records(), then runs body with $out set to
// the work folder.
class FakeConverter {
public:
    explicit FakeConverter(const QString &body)
    {
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "out=\"$4\"\n"
                                              "rec='%1'\n"
                                              "printf '%s\\n' \"$@\" > \"$rec/args\"\n"
                                              "printf '%s' \"${MINERU_MODEL_SOURCE-unset}\" > \"$rec/source\"\n"
                                              "printf '%s' \"$out\" > \"$rec/workdir\"\n")
                                   .arg(m_records.path()) +
                               body + QStringLiteral("\n");
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return m_bin.filePath(QStringLiteral("pellucor")); }
    QString records() const { return m_records.path(); }
    QString record(const QString &name) const
    {
        QFile file(QDir(records()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The work folder of the last run ("" before any run).
    QString workFolder() const { return record(QStringLiteral("workdir")); }

private:
    QTemporaryDir m_bin;
    QTemporaryDir m_records;
};

// TMPDIR pointed at a fresh folder while it lives, so a test sees every work
// folder a conversion makes there.
class PrivateTmp {
public:
    PrivateTmp()
        : m_previous(qgetenv("TMPDIR"))
        , m_wasSet(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateTmp()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    Q_DISABLE_COPY_MOVE(PrivateTmp)

    // The conversions' work folders left in the temporary folder.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("tessaline_pdf_*")}, QDir::AllEntries | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_wasSet;
};
