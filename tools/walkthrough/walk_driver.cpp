// Walks through the whole application as a new user would, on an empty
// library, pressing the real buttons of the home screen, the sidebar, the
// note list, the editors' headers and the settings dialog with mouse and key
// events, and saves the screen after each step as a numbered PNG file:
//
//     tessaline-walkthrough <folder> <light|dark> <zh|en>
//
// Every step checks that the feature its button stands for came up (the
// dialog, page, menu or editor itself), and what the screen then draws
// (DrawnChecks: texts whole, glyphs, no shortcut marks, dialogs at the size of
// their rule, the editor header's title and status); a step that fails names
// the button that led nowhere, or the widget and what is wrong with it, on
// standard error, and the program ends with 1.
// Speech models, the PDF converter, AI keys and other devices are absent in
// a private session: there the feature's own "download the model", "install
// the converter", "not configured" and "no device" screens are what a new
// user sees, and what the walk expects.
//
// Meant for a private, empty HOME under Xvfb (scripts/walkthrough.sh).
#include "tools/screenshots/screenshot_host.h"
#include "tools/walkthrough/new_user_walk.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HtmlPdfBridge::registerPageScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaline"));
    const QStringList args = QApplication::arguments();
    const QStringList themes{QStringLiteral("light"), QStringLiteral("dark")};
    const QStringList languages{QStringLiteral("zh"), QStringLiteral("en")};
    if (args.size() != 4 || !themes.contains(args.at(2)) || !languages.contains(args.at(3))) {
        std::fprintf(stderr, "usage: tessaline-walkthrough <folder> <light|dark> <zh|en>\n");
        return 2;
    }
    QDir().mkpath(args.at(1));
    NewUserWalk walk(args.at(1), args.at(2) == themes.at(1) ? ThemeMode::Dark : ThemeMode::Light,
                     args.at(3) == languages.at(1) ? AppLanguage::En : AppLanguage::Zh);
    QTimer::singleShot(0, [&walk] { runAndQuit(walk); });
    return app.exec();
}
