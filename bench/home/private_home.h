#pragma once

#include <QString>
#include <optional>

// A throw-away HOME and XDG tree for a bench and the programs it starts: the
// library, the preferences and the Markdown mirror of a started program all
// land in it.
struct PrivateHome {
    QString home;
    QString dataHome;
    QString configHome;
    QString runtime;

    // The folder of the notes library a started program opens.
    QString library() const { return dataHome + QStringLiteral("/Tessaline"); }
    // The folder the Markdown mirror writes a file per note into.
    QString mirrorNotes() const { return home + QStringLiteral("/Tessaline/notes"); }
};

// Makes the folders of a private home under root; none when they cannot be
// made.
std::optional<PrivateHome> makePrivateHome(const QString &root);

// Points this process, and the programs it starts from now on, at home.
void usePrivateHome(const PrivateHome &home);

// The theme a program starts with, through its preferences file.
void setThemePreference(const PrivateHome &home, const QString &mode);
