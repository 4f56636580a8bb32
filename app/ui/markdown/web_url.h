#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Links of documents that open in the system browser: only http and https
// addresses with a host. "www.example.com" without a scheme reads as https.
// Every other target ("note:", "file:", relative paths, "ftp:") is inert.
std::optional<QUrl> parseWebUrl(const QString &link);

// Opens address in the system browser without waiting; a failure is logged.
void openWebUrl(const QUrl &address);
