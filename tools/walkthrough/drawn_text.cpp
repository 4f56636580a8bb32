/*
 * Walks a widget tree and turns each drawing problem in its texts into one line of a list. The two
 * widget checks share the same path: _shown picks the widgets, _texts pulls out their strings, and
 * _who opens each fault's line. They differ only in the test applied to a string, one going
 * character by character against the widget's font, the other looking for a mnemonic. The menu
 * overload skips that path and reads the actions directly. Nothing is kept between calls.
 */
#include "tools/walkthrough/drawn_text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QString _who(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
}

// Includes root whatever its own state, then descendants at every depth. isVisibleTo asks whether
// a child would show if root did, so a root not yet on screen can still be checked.
QList<const QWidget *> _shown(const QWidget *root)
{
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        if (child->isVisibleTo(root))
            widgets.append(child);
    }
    return widgets;
}

QStringList _texts(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return {DrawnText::labelText(label)};
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return {button->text()};
    // A field yields both strings, so its placeholder is checked even while typed text covers it.
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return {field->text(), field->placeholderText()};
    return {};
}

// Characters with no picture of their own, such as a tab or a zero-width joiner; a font lacking
// them leaves no empty box.
bool _drawsNothing(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Mark_NonSpacing;
}

// A doubled "&&" is a literal ampersand and gives no mnemonic, while "R&D" gives Alt+D and counts.
bool _marks(const QString &text)
{
    return !QKeySequence::mnemonic(text).isEmpty();
}

// Qt's own file dialog marks its keyboard shortcuts ("File &name:") on
// purpose.
bool _inFileDialog(const QWidget *widget)
{
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<const QFileDialog *>(up))
            return true;
    }
    return false;
}

} // namespace

namespace DrawnText {

QString labelText(const QLabel *label)
{
    // AutoText is resolved by guessing from the content: "<b>Hi</b>" yields "Hi" there, but keeps
    // its tags in a PlainText label.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

QStringList missingGlyphs(const QWidget *root)
{
    QStringList faults;
    for (const QWidget *widget : _shown(root)) {
        const QFontMetrics metrics(widget->font());
        for (const QString &text : _texts(widget)) {
            // Whole code points, not UTF-16 units: U+1F600 is a surrogate pair whose halves would
            // each fail the font test.
            for (const char32_t c : text.toUcs4()) {
                if (!_drawsNothing(c) && !metrics.inFontUcs4(c))
                    faults.append(_who(widget) + u": "_s + text + u" (U+"_s +
                                  QString::number(uint(c), 16).toUpper() + u')');
            }
        }
    }
    return faults;
}

QStringList shortcutMarks(const QWidget *root)
{
    QStringList faults;
    for (const QWidget *widget : _shown(root)) {
        if (_inFileDialog(widget))
            continue;
        const auto *label = qobject_cast<const QLabel *>(widget);
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        for (const QString &text : _texts(widget)) {
            if (!_marks(text))
                continue;
            // The style underlines the letter of its own buttons; a button
            // that paints itself still takes Alt and the letter.
            const bool styled = qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget) ||
                                qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget);
            if ((label && label->buddy()) || styled || (button && !button->shortcut().isEmpty()))
                faults.append(_who(widget) + u": "_s + text);
        }
    }
    return faults;
}

QStringList shortcutMarks(const QMenu *menu)
{
    QStringList faults;
    // Covers this menu's own actions; the entries of a submenu need a call with that submenu.
    for (const QAction *action : menu->actions()) {
        if (_marks(action->text()))
            faults.append(u"menu item: "_s + action->text());
    }
    return faults;
}

} // namespace DrawnText
