/*
 * Feeds small hand-built widgets to the drawn checks, pairing layouts that must be reported with
 * ones that must pass. The clipping test puts one widget per case into a root that is never shown.
 * The card and header tests show a window, expect no fault, then squeeze the same widget by hand
 * and expect a fault that names it. Faults come back as lists of texts, so the wording here is
 * tied to the wording of the checks.
 */
#include "app/data/notes/note.h"
#include "app/ui/widgets/card_size.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/widgets/modal_barrier.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/ui_fixture.h"
#include "tools/walkthrough/drawn_checks.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kText = u"Export the whole library"_s;

// A button that draws its own face, as a persona's tile does.
class FaceButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // The button has no text to measure, so this least size is what shows that it is cut: 60 wide
    // falls short of 120, while 120x40 passes.
    QSize minimumSizeHint() const override { return {120, 40}; }

protected:
    // paintEvent is pure virtual in QAbstractButton, so even an empty face needs it.
    void paintEvent(QPaintEvent *) override {}
};

struct ClipCase {
    const char *name;
    // Puts the widget under test into root (300 x 120).
    std::function<void(QWidget &root)> place;
    // What the fault says; empty when nothing is cut.
    QString fault;
};

class DrawnChecksTest : public UiFixture {};

TEST_F(DrawnChecksTest, NamesEveryTextItsWidgetOrItsHolderCutsOff)
{
    const QList<ClipCase> cases{
        {"label at its size", [](QWidget &root) { (new QLabel(kText, &root))->adjustSize(); }, {}},
        {"label narrower than its text",
         [](QWidget &root) {
             auto *label = new QLabel(kText, &root);
             // Half of the hinted width is too narrow for the text in whatever font the machine
             // uses.
             label->setGeometry(0, 0, label->sizeHint().width() / 2, label->sizeHint().height());
         },
         u"QLabel \"Export the whole library\" is cut off: needs"_s},
        {"wrapping label shorter than its lines",
         [](QWidget &root) {
             auto *label = new QLabel(kText, &root);
             label->setWordWrap(true);
             // Just one line high, while at 60 pixels wide the text needs several.
             label->setGeometry(0, 0, 60, label->fontMetrics().height());
         },
         u"wraps to"_s},
        {"label sticking out of its holder",
         [](QWidget &root) {
             auto *holder = new QWidget(&root);
             holder->setObjectName(u"row"_s);
             holder->setGeometry(0, 0, 100, 40);
             auto *label = new QLabel(kText, holder);
             // The label has its full size, so its text is not cut by the label itself. It starts
             // at 10 in a holder 100 wide, so it leaves the holder once the text is wider than 90
             // pixels.
             label->setGeometry(QRect(QPoint(10, 0), label->sizeHint()));
         },
         u"sticks out of QWidget row"_s},
        {"label scrolled out of a scrolling area",
         [](QWidget &root) {
             auto *area = new QScrollArea(&root);
             area->setGeometry(0, 0, 300, 60);
             auto *content = new QWidget;
             content->resize(300, 400);
             auto *label = new QLabel(kText, content);
             // At y 300 the label is far below the 60 pixels the area shows but inside the 400
             // high content. Scrolling reaches it, so nothing must be reported.
             label->setGeometry(QRect(QPoint(0, 300), label->sizeHint()));
             area->setWidget(content);
         },
         {}},
        {"button narrower than its text",
         [](QWidget &root) {
             auto *button = new QPushButton(kText, &root);
             button->setGeometry(0, 0, 40, button->sizeHint().height());
         },
         u"QPushButton \"Export the whole library\" is cut off"_s},
        {"button drawing its own face narrower than its least",
         [](QWidget &root) {
             auto *tile = new FaceButton(&root);
             // FaceButton has no Q_OBJECT macro, so its meta object carries the base class's name.
             // The object name is what identifies it in the fault.
             tile->setObjectName(u"MbtiTile"_s);
             tile->setGeometry(0, 0, 60, 40);
         },
         u"MbtiTile is cut off: needs 120x40 but is 60x40"_s},
        {"button drawing its own face at its least",
         [](QWidget &root) { (new FaceButton(&root))->setGeometry(0, 0, 120, 40); }, {}},
        {"icon-only tool button with a text",
         [](QWidget &root) {
             auto *button = new QToolButton(&root);
             button->setText(kText);
             // The text is set but this style does not draw it, so a 24x24 button cuts nothing
             // off.
             button->setToolButtonStyle(Qt::ToolButtonIconOnly);
             button->setGeometry(0, 0, 24, 24);
         },
         {}},
    };
    for (const ClipCase &clip : cases) {
        SCOPED_TRACE(clip.name);
        // Each case gets a fresh root, which deletes the widgets placed in it at the end of the
        // round.
        QWidget root;
        root.resize(300, 120);
        clip.place(root);
        const QStringList faults = DrawnChecks::clippedTexts(&root);
        if (clip.fault.isEmpty()) {
            EXPECT_EQ(faults, QStringList());
        } else {
            // Exactly one fault is allowed, so a cut text reported twice fails too. The assertion
            // also guards the first() below.
            ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
            EXPECT_TRUE(faults.first().contains(clip.fault)) << faults.first().toStdString();
        }
    }
}

TEST_F(DrawnChecksTest, NamesACardNotAtTheSizeOfItsRule)
{
    QWidget window;
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *barrier = new ModalBarrier(&window);
    auto *card = new QDialog;
    card->setObjectName(u"ExportDialog"_s);
    (new QVBoxLayout(card))->addWidget(new QLabel(kText));
    // The rule is attached before the barrier receives the card. 700x500 fits a 900x600 window, so
    // the card is expected at its full size.
    CardSize::set(card, CardSize::filling({700, 500}));
    barrier->setCard(card);
    EXPECT_EQ(DrawnChecks::cardSizes(&window), QStringList());

    // A card that kept its own size in place of its rule.
    card->resize(420, 260);
    EXPECT_EQ(DrawnChecks::cardSizes(&window),
              QStringList{u"QDialog ExportDialog is 420x260 but its rule gives 700x500 in a window of 900x600"_s});
}

TEST_F(DrawnChecksTest, NamesAnEditorHeaderWithoutRoomForItsTitleAndStatus)
{
    QWidget window;
    auto *header = new EditorHeader(&window);
    Note note;
    note.title = u"Field guide to the orchard and the rows planted after the old map"_s;
    header->setNote(note);
    header->setStatusText(u"Saved"_s);
    window.resize(700, 200);
    header->setGeometry(0, 0, 700, header->sizeHint().height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(DrawnChecks::editorHeaders(&window), QStringList());

    // Note, status and header stay the same; only the width drops from 700 to 120, so the width
    // alone accounts for the fault.
    header->setGeometry(0, 0, 120, header->sizeHint().height());
    const QStringList faults = DrawnChecks::editorHeaders(&window);
    // There may be several faults, but the first must concern the title.
    ASSERT_FALSE(faults.isEmpty());
    EXPECT_TRUE(faults.first().contains(u"editorTitle"_s)) << faults.join(u'\n').toStdString();
}

} // namespace
