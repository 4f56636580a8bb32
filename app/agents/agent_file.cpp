/*
 * Reads and replaces whole UTF-8 text files, turning every failure into an AppError. A caller
 * reads the old text with readTextIfExists, builds the new text and passes both to replaceText,
 * which saves the old text beside the file before it overwrites it. Both writes go through _write,
 * so the link check and the permissions apply to the backup as well.
 */
#include "app/agents/agent_file.h"

#include "app/common/app_error.h"
#include "app/common/atomic_file.h"
#include "app/common/tr.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

void _refuseLink(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        throw AppError(trPair(u"%1 是符号链接，未改动（请直接编辑它指向的文件）"_s,
                              u"%1 is a symbolic link and was left unchanged (edit the file it points to instead)"_s)
                           .arg(path));
}

void _write(const QString &path, const QString &text, std::optional<QFileDevice::Permissions> permissions)
{
    _refuseLink(path);
    const Result<void> written = writeFileAtomically(path, text.toUtf8(), ParentFolders::Create, permissions);
    if (!written)
        throw AppError(written.error().message);
}

} // namespace

namespace AgentFile {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"%1: %2"_s.arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after a failure, so only this check tells a short read from
    // a complete one.
    if (file.error() != QFileDevice::NoError)
        throw AppError(u"%1: %2"_s.arg(path, file.errorString()));
    // Stateless makes a sequence cut off at the end of the file an error instead of input held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw AppError(trPair(u"%1 不是有效的 UTF-8 文本"_s, u"%1 is not valid UTF-8 text"_s).arg(path));
    return text;
}

std::optional<QString> readTextIfExists(const QString &path)
{
    const QFileInfo info(path);
    // A link whose target is gone does not "exist", yet it must not pass for a free path; readText
    // then fails on it.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    return readText(path);
}

QString backupPath(const QString &path)
{
    return path + u".tqbak"_s;
}

void replaceText(const QString &path, const std::optional<QString> &oldText, const QString &text)
{
    // Checked before the backup, so a refused link leaves no backup behind.
    _refuseLink(path);
    std::optional<QFileDevice::Permissions> permissions;
    if (oldText)
        permissions = QFile::permissions(path);
    // With equal text the backup is skipped, which keeps the one from an earlier change.
    if (oldText && *oldText != text)
        _write(backupPath(path), *oldText, permissions);
    _write(path, text, permissions);
}

} // namespace AgentFile
