// The smallest Qt program with a window like Tessaline's: the yardstick for
// its start-up time.

#include "bench/startup/bare_window_colour.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(kBareWindowFill));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QString::fromLatin1(kBareWindowTitle));
    window.resize(1180, 780);
    window.show();
    return app.exec();
}
