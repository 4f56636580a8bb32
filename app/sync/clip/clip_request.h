#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

// One page the browser extension clips (the body of POST "/clip") and the
// Markdown document it becomes.
struct ClipRequest {
    QString title;
    QString markdown;
    QString excerpt;
    QString url;
    QString site;
    QStringList tags;
    QString projectUuid;

    // A body the route refuses with 400 and its code.
    struct Refused : std::runtime_error {
        explicit Refused(const char *code)
            : std::runtime_error(code)
        {
        }
    };
    // A body that is JSON of the expected shape but holds a value of the
    // wrong type (a number for "title"); its text names the key.
    struct WrongType : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Reads a body: "bad-json" when it does not parse, "bad-body" when it is
    // not an object, "empty" when it has neither Markdown nor an excerpt.
    // Absent keys and nulls read as empty.
    static ClipRequest parse(const QByteArray &body);

    // The note's Markdown: the title as a heading (a first-level heading
    // that repeats it at the top of the Markdown is dropped), the Markdown or
    // else the excerpt, the tag line, and a footer with the source and
    // clippedAt (local time).
    QString toMarkdown(const QDateTime &clippedAt) const;
};

// "2026-03-07 09:05": the local date and 24-hour time of a clip.
QString clipStamp(const QDateTime &local);
