/*
 * Checks a confirmation asked over a window: where its card sits, which input answers it, where
 * keys go and what happens when the window is hidden. ask() starts the question and returns a task
 * that stays pending until the card is answered. barrier() and card() then find what is on screen,
 * and the test acts on it and awaits the task for the answer. Answered widgets remain children of
 * the window until settle() runs the scheduled deletions, which is why both lookups go by
 * visibility.
 */
#include "app/ui/widgets/modal_barrier.h"

#include "app/ui/widgets/confirm_dialog.h"
#include "tests/support/coro_wait.h"
#include "tests/ui/ui_fixture.h"

#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

namespace {

// A shown window with a shortcut, as the home screen is.
class ModalBarrierTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        // A focusable widget outside the card, which Tab could reach if focus were not held
        // inside.
        below = new QPushButton(QStringLiteral("below"), window.get());
        shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        // Keyboard focus and window shortcuts work only in an active window, so the key tests
        // depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The question is already on screen when this returns, so tests look for the barrier without
    // running the event loop first. The task must be kept and awaited to get the answer.
    QCoro::Task<bool> ask()
    {
        return showConfirmDialog(window.get(), ConfirmDialogSpec{.title = QStringLiteral("Delete this note?"),
                                                                 .body = QStringLiteral("It goes to the trash."),
                                                                 .actionText = QStringLiteral("Delete"),
                                                                 .danger = true});
    }
    // The barrier on screen; an answered one may linger hidden until deleted.
    ModalBarrier *barrier() const
    {
        for (ModalBarrier *shown : window->findChildren<ModalBarrier *>()) {
            if (shown->isVisible())
                return shown;
        }
        return nullptr;
    }
    QDialog *card() const
    {
        // Finds the dialog by object name among the window's children. A dialog standing as its
        // own window is still a child of its parent, so this works with and without a barrier.
        for (QDialog *open : window->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            if (open->isVisible())
                return open;
        }
        return nullptr;
    }
    // deleteLater only posts an event, and this delivers the ones now waiting. A deletion
    // scheduled while they are delivered may need another call.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<QWidget> window;
    QPushButton *below = nullptr;
    QShortcut *shortcut = nullptr;
};

TEST_F(ModalBarrierTest, TheQuestionIsACardOverTheDimmedWindow)
{
    QCoro::Task<bool> answer = ask();
    ModalBarrier *shown = barrier();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->geometry(), window->rect());
    QDialog *dialog = card();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isWindow()) << "drawn inside the window, over the barrier";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(shown->geometry().contains(dialog->geometry()));
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect *>(dialog->graphicsEffect()), nullptr);
    EXPECT_TRUE(dialog->styleSheet().contains(QStringLiteral("border: 1px solid ") + Pal::border().name()));

    // The card follows the window's size, staying in its middle.
    window->resize(1200, 700);
    EXPECT_EQ(shown->geometry(), window->rect());
    EXPECT_EQ(dialog->geometry().center().x(), window->rect().center().x());

    dialog->findChild<QPushButton *>(QStringLiteral("confirmAction"))->click();
    EXPECT_TRUE(TestCoro::wait(std::move(answer)));
    // The barrier has to be hidden by the time the answer arrives, even though its object is
    // deleted only by the calls below.
    EXPECT_EQ(barrier(), nullptr);
    settle(); // the dialog,
    settle(); // then the barrier it takes along
    EXPECT_TRUE(window->findChildren<ModalBarrier *>().isEmpty());
}

TEST_F(ModalBarrierTest, APressBesideTheCardOrEscAnswersNo)
{
    struct Case {
        const char *name;
        std::function<void(ModalBarrier &)> act;
    };
    // The card sits in the middle of a 900x600 window, so the point (5, 5) hits the barrier
    // itself. Esc goes to whichever widget has the focus inside the barrier.
    const std::vector<Case> cases = {
        {"press beside the card", [](ModalBarrier &b) { QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"Esc in the card", [](ModalBarrier &b) { QTest::keyClick(b.focusWidget(), Qt::Key_Escape); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<bool> answer = ask();
        ASSERT_NE(barrier(), nullptr);
        c.act(*barrier());
        EXPECT_FALSE(TestCoro::wait(std::move(answer)));
        settle();
        EXPECT_EQ(barrier(), nullptr);
    }
}

TEST_F(ModalBarrierTest, KeysStayInsideTheCard)
{
    QSignalSpy fired(shortcut, &QShortcut::activated);
    QCoro::Task<bool> answer = ask();
    ModalBarrier *shown = barrier();
    ASSERT_NE(shown, nullptr);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(card()->isAncestorOf(focus));

    // QTest offers a key to the shortcuts before the widget gets it, so this would fire the
    // window's shortcut if the question did not hold it back.
    QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(fired.count(), 0) << "the window's shortcut fired behind the question";

    // Tab walks the card's buttons round and never reaches the window below.
    QSet<QWidget *> visited;
    // Four presses go twice round the two buttons, so a focus that escapes only after the first
    // round is caught as well.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_FALSE(visited.contains(below));
    EXPECT_EQ(visited.size(), 2);
    for (QWidget *widget : visited)
        EXPECT_TRUE(card()->isAncestorOf(widget));

    card()->reject();
    EXPECT_FALSE(TestCoro::wait(std::move(answer)));
    settle();
    // This also proves that the shortcut can fire at all, without which the count of 0 above would
    // mean little.
    QTest::keyClick(below, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(fired.count(), 1) << "the shortcut works again once the question is gone";
}

TEST_F(ModalBarrierTest, WithoutAWindowOnScreenTheDialogStandsAlone)
{
    // A barrier inside a hidden window could not be seen, so the question has to come up as a
    // window of its own and still be answerable.
    window->hide();
    QCoro::Task<bool> answer = ask();
    EXPECT_EQ(barrier(), nullptr);
    ASSERT_NE(card(), nullptr);
    EXPECT_TRUE(card()->isWindow());
    EXPECT_TRUE(card()->isVisible());
    card()->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
    EXPECT_FALSE(TestCoro::wait(std::move(answer)));
}

} // namespace
