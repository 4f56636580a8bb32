#pragma once

#include "app/ui/shell/desktop_home.h"
#include "tests/support/coro_wait.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The home screen as the window shows it, active, with its first load
// finished.
inline std::unique_ptr<DesktopHome> showHome()
{
    auto home = std::make_unique<DesktopHome>();
    home->resize(1180, 780);
    home->show();
    QApplication::setActiveWindow(home.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(home.get()));
    TestCoro::wait(home->state().reload(false));
    return home;
}
