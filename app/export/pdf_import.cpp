/*
 * Stops a converter's process group whichever comes first, the cancel or the attach: both lead to
 * _stop, which sends SIGTERM and sets a timer for SIGKILL.
 */
#include "app/export/pdf_import.h"

#include <QProcess>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

namespace {

void _signalGroup(const QProcess &process, int signal)
{
    // A negative id addresses the group. processId() is 0 when nothing runs, and kill with 0 would
    // signal the application's own group.
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), signal);
}

} // namespace

void PdfImportCancelToken::cancel()
{
    m_cancelled = true;
    _stop();
}

void PdfImportCancelToken::attach(QProcess *process)
{
    m_process = process;
    if (m_cancelled)
        _stop();
}

void PdfImportCancelToken::_stop()
{
    QProcess *process = m_process.data();
    if (!process || process->state() == QProcess::NotRunning)
        return;
    _signalGroup(*process, SIGTERM);
    // A converter that ignores the request must not keep the import (and
    // its work folder) waiting forever.
    QPointer<QProcess> watched = process;
    // With process as the timer's context, destroying it also drops the pending kill.
    QTimer::singleShot(killGraceMs, process, [watched] {
        if (watched && watched->state() != QProcess::NotRunning)
            _signalGroup(*watched, SIGKILL);
    });
}
