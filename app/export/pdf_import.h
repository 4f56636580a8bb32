#pragma once

#include "app/common/app_error.h"

#include <QPointer>
#include <QString>
#include <exception>

class QProcess;

// A PDF converted for reading: the Markdown of the future paper note.
struct PdfImportResult {
    QString markdown;
};

// A conversion that failed; the message is written for the user in the
// interface language.
class PdfImportException : public AppError {
public:
    using AppError::AppError;
};

// The user cancelled the conversion.
class PdfImportCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "PDF import cancelled"; }
};

// The user's wish to stop one conversion, and the converter it stops. The
// converter runs in a process group of its own (it may start helpers of its
// own); stopping it sends the termination signal to the whole group, and the
// kill signal when the group has not ended after killGraceMs.
class PdfImportCancelToken {
public:
    static constexpr int killGraceMs = 5000;

    bool isCancelled() const { return m_cancelled; }
    // Sets the flag and stops the attached converter, if any.
    void cancel();
    // Keeps process (started in its own group); stops it at once when the
    // token was already cancelled.
    void attach(QProcess *process);

private:
    void _stop();

    bool m_cancelled = false;
    QPointer<QProcess> m_process;
};
