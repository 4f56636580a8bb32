#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class MarkdownView;

// The reader a paper opens in. For now it shows the paper rendered, and the
// context menu of a selected passage offers to keep it as an excerpt (with
// no comment) or to read it aloud; highlights, comments and the annotations
// sidebar come with the paper page.
class PaperReaderView : public QWidget {
    Q_OBJECT
public:
    using ExcerptCallback = std::function<void(const QString &quote, const QString &comment)>;
    using SpeakCallback = std::function<void(const QString &text)>;

    PaperReaderView(QString noteUuid, const QString &markdown, ExcerptCallback onExcerpt, SpeakCallback onSpeak,
                    bool showSidebar, QWidget *parent = nullptr);

    const QString &noteUuid() const { return m_noteUuid; }
    MarkdownView *view() const { return m_view; }
    // What the menu's actions do with the selected passage.
    void excerptSelection();
    void speakSelection();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_noteUuid;
    ExcerptCallback m_onExcerpt;
    SpeakCallback m_onSpeak;
    MarkdownView *m_view = nullptr;
};
