#pragma once

#include "app/data/notes/note_annotation.h"
#include "app/reader/paper_page_calls.h"

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The paper's highlights and glosses beside the page (or in a bottom
// sheet): a header with the count, filter pills (all, notes, language) and
// one card per annotation in the filter. A card locates its annotation when
// clicked, deletes it with its close button and, for a gloss, reads the
// quote aloud.
class PaperAnnotationsPanel : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onClose;
        std::function<void(PaperReaderRules::AnnFilter)> onFilterChanged;
        std::function<void(const QString &uuid)> onTapItem;
        std::function<void(const QString &uuid)> onDeleteItem;
        std::function<void(const QString &text)> onSpeak;
    };

    explicit PaperAnnotationsPanel(Actions actions, QWidget *parent = nullptr);

    void setAnnotations(const QList<NoteAnnotation> &annotations, PaperReaderRules::AnnFilter filter);
    // The header's text and the cards' uuids, as shown.
    QString headerText() const;
    QStringList shownUuids() const;
    static QColor dotColor(const QString &color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_card(const NoteAnnotation &annotation);

    Actions m_actions;
    QLabel *m_header = nullptr;
    QList<QPushButton *> m_pills;
    QVBoxLayout *m_list = nullptr;
    QStringList m_uuids;
};
