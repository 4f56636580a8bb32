/*
 * Checks the size, position, minimum size and orderly exit of the program's window. One Xvfb
 * server serves the whole suite, while SetUp() opens a new connection and starts a new program
 * process for each test, then polls until the window can be seen and keeps its id in m_window. The
 * tests ask the server about that id through the connection, and TearDown() ends the process
 * before it drops the connection.
 */
#include "tests/runner/x11_probe.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <memory>

// Runs the real program on a private X server without a window manager and
// looks at its window from outside, as the X server sees it.

namespace {

using X11Probe::WindowId;

constexpr QSize kScreenSize(1280, 800);
constexpr int kWindowTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;

class TessalineWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new X11Probe::XvfbServer();
        s_serverError = new QString();
        // A failed start is not reported here: it leaves displayName() empty, which SetUp()
        // checks, so each test fails with the reason kept in s_serverError.
        s_server->start(kScreenSize, s_serverError);
    }

    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
        delete s_serverError;
        s_serverError = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_server->displayName().isEmpty()) << s_serverError->toStdString();
        m_connection = std::make_unique<X11Probe::Connection>(s_server->displayName());
        ASSERT_TRUE(m_connection->isOpen()) << "cannot connect to " << s_server->displayName().toStdString();

        m_program.setProgram(QStringLiteral(TESSALINE_RUNNER_PATH));
        m_program.setProcessEnvironment(X11Probe::displayEnvironment(s_server->displayName()));
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        // Installs a hook that runs in the child as it starts, so it must come before start().
        X11Probe::killWithParent(m_program);
        m_program.start();
        ASSERT_TRUE(m_program.waitForStarted(5000)) << m_program.errorString().toStdString();

        m_window = waitForWindow();
        ASSERT_NE(m_window, 0UL) << "no viewable window titled \"Tessaline\" within " << kWindowTimeoutMs
                                 << " ms; program output:\n"
                                 << programOutput();
    }

    // GoogleTest also calls this when an assertion in SetUp() failed, so the process may never
    // have started and the connection may be null.
    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        m_connection.reset();
    }

    std::string programOutput() { return QString::fromLocal8Bit(m_program.readAll()).toStdString(); }

    QProcess m_program;
    std::unique_ptr<X11Probe::Connection> m_connection;
    WindowId m_window = 0;

private:
    // Polls until the window is mapped; gives up early when the program exits.
    WindowId waitForWindow()
    {
        const QDeadlineTimer deadline(kWindowTimeoutMs);
        while (!deadline.hasExpired()) {
            if (const WindowId window = m_connection->findViewableWindow(QStringLiteral("Tessaline")))
                return window;
            // Doubles as the pause between two polls: it waits up to 20 ms and returns true as
            // soon as the program ends.
            if (m_program.waitForFinished(20))
                return 0;
        }
        return 0;
    }

    static inline X11Probe::XvfbServer *s_server = nullptr;
    static inline QString *s_serverError = nullptr;
};

TEST_F(TessalineWindowTest, OpensCentredAtItsInitialSizeAndAnnouncesItsMinimumSize)
{
    const std::optional<QRect> geometry = m_connection->geometry(m_window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width(), 1180);
    EXPECT_EQ(geometry->height(), 780);
    // Centred in the 1280 x 800 screen; rounding may shift it by a pixel.
    EXPECT_NEAR(geometry->x(), 50, 1);
    // (800 - 780) / 2 = 10, just as (1280 - 1180) / 2 = 50 gives x.
    EXPECT_NEAR(geometry->y(), 10, 1);

    // Window managers keep the window from shrinking through this hint.
    const std::optional<QSize> minimum = m_connection->minimumSizeHint(m_window);
    ASSERT_TRUE(minimum.has_value()) << "WM_NORMAL_HINTS carries no minimum size";
    EXPECT_EQ(minimum->width(), 940);
    EXPECT_EQ(minimum->height(), 600);
}

TEST_F(TessalineWindowTest, ClosingTheWindowEndsTheProcessWithCodeZero)
{
    ASSERT_TRUE(m_connection->requestClose(m_window));

    ASSERT_TRUE(m_program.waitForFinished(kExitTimeoutMs))
        << "still running " << kExitTimeoutMs << " ms after WM_DELETE_WINDOW; output:\n"
        << programOutput();
    // The exit code means something only after a normal exit, so a crash is told apart first.
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << programOutput();
    EXPECT_EQ(m_program.exitCode(), 0) << programOutput();
}

} // namespace
