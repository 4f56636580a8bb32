#pragma once

#include <QString>

// The existing file at relative inside folder, or nothing when it is missing
// or lies outside folder once links and ".." are resolved. Pages the host
// serves read their files only through this.
QString fileInsideFolder(const QString &folder, const QString &relative);

class QWebEngineUrlRequestJob;
// Answers job with the file's content and its type (by extension); a
// missing path or an unreadable file fails the job.
void replyWithFile(QWebEngineUrlRequestJob *job, const QString &file);
