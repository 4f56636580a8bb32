#pragma once

#include "app/ui/speech/speech_follow.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class MarkdownView;
class NoteDocView;
class QScrollArea;
class QWidget;

// Makes a document view follow the voice while its note is read aloud: at
// every progress value of the speech service it marks the sentence and the
// word (through the view's setSpokenRange) and, when the sentence changes,
// scrolls every enclosing scroll area so the block sits about a third down
// its viewport. Values of other notes, or none, clear the marks. The
// follower is a child of its view and ends with it.
//
//     ReadAloudFollower::follow(markdownView, note.uuid);
class ReadAloudFollower : public QObject {
    Q_OBJECT
public:
    static ReadAloudFollower *follow(MarkdownView *view, const QString &noteUuid);
    static ReadAloudFollower *follow(NoteDocView *view, const QString &noteUuid);

    // Where a scroll area scrolls to bring a block of blockHeight at blockTop
    // (content coordinates) into a viewport of viewportHeight: 0.32 of the
    // free height above the block, within 0 … maxScroll.
    static int scrollTarget(double blockTop, double blockHeight, double viewportHeight, int maxScroll);

    // Matches the current progress again (the view's blocks changed).
    void refresh();

private:
    using Matcher = std::function<std::optional<SpokenBlock>(const SpeechProgress &)>;
    using Applier = std::function<void(const std::optional<SpokenBlock> &)>;
    using BlockRect = std::function<QRectF(int)>;

    ReadAloudFollower(QWidget *view, QString noteUuid, Matcher match, Applier apply, BlockRect blockRect,
                      int scrollMs);
    void _scrollTo(int block);
    // The scroll value of area that puts block in its place.
    int _targetIn(QScrollArea *area, int block) const;

    QPointer<QWidget> m_view;
    QString m_noteUuid;
    Matcher m_match;
    Applier m_apply;
    BlockRect m_blockRect;
    int m_scrollMs;
    std::optional<std::pair<int, int>> m_lastScroll; // block, sentence index
};
