/*
 * Drives a lightbox with hand-made mouse events to check when a figure follows a drag. The fixture
 * saves a 400x300 picture to a temporary folder and opens it over an 800x600 window; drag() then
 * plays a press, the moves and a release through send(). The test compares the zoom transform
 * before and after, first fitted, then enlarged by a double tap.
 */
#include "app/ui/reader/paper_image_lightbox.h"

#include "tests/ui/ui_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A figure opened over a real window from a real picture file.
class PaperImageLightboxTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        const QString file = m_dir.filePath(u"figure.png"_s);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(file));
        window.resize(800, 600);
        window.show();
        box = PaperImageLightbox::open(&window, file, u"Figure 1"_s);
        ASSERT_NE(box, nullptr);
    }

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // sendEvent() delivers before it returns, so the event can live on the stack.
        QMouseEvent event(type, at, box->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }
    // Presses at from, moves through the steps and lets go at the last one.
    void drag(QPointF from, const QList<QPointF> &steps)
    {
        // The held buttons are those after the event: left at the press, none at the release. A
        // move names no button of its own. The steps must not be empty, as last() is read.
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (const QPointF &at : steps)
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, steps.last(), Qt::LeftButton, Qt::NoButton);
    }

    QTemporaryDir m_dir;
    QWidget window;
    PaperImageLightbox *box = nullptr;
};

TEST_F(PaperImageLightboxTest, AZoomedFigureFollowsADragAndAFittedOneStays)
{
    const QPointF centre = box->imageRect().center();
    drag(centre, {centre + QPointF(30, 0), centre + QPointF(60, 40)});
    EXPECT_TRUE(box->zoom().transform().isIdentity()) << "a fitted figure does not move";

    box->doubleTapAt(centre);
    ASSERT_GT(box->zoom().scale(), 1.0);
    const QTransform zoomed = box->zoom().transform();
    // Steps are positions, not increments: the last lies 60 right and 40 down of the press, so the
    // shift is (60, 40), not (90, 40).
    drag(centre, {centre + QPointF(30, 0), centre + QPointF(60, 40)});
    const QTransform moved = box->zoom().transform();
    EXPECT_DOUBLE_EQ(moved.m11(), zoomed.m11()) << "dragging keeps the zoom";
    EXPECT_DOUBLE_EQ(moved.dx() - zoomed.dx(), 60);
    EXPECT_DOUBLE_EQ(moved.dy() - zoomed.dy(), 40);
    EXPECT_TRUE(box->isVisible()) << "the end of a drag is no tap";

    // A press that hardly moves is still a tap, not a drag.
    const QPointF still = moved.map(centre);
    drag(still, {still + QPointF(1, 0)});
    EXPECT_EQ(box->zoom().transform(), moved);
}

} // namespace
