#include "tests/support/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <vector>

int main(int argc, char **argv)
{
    TestEnvironment::prepare();
    testing::InitGoogleTest(&argc, argv);
    // Pages may be served under "rebound.test", a name the web engine
    // resolves to this machine as an attacker's DNS rebinding would.
    std::vector<char *> arguments(argv, argv + argc);
    char engineArgs[] = "--webEngineArgs";
    char reboundName[] = "--host-resolver-rules=MAP rebound.test 127.0.0.1";
    arguments.push_back(engineArgs);
    arguments.push_back(reboundName);
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(count, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    return RUN_ALL_TESTS();
}
