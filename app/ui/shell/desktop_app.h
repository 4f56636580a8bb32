#pragma once

#include <functional>

class QString;
class QWidget;

// The root view of a started application: the theme host around the sync
// lifecycle watcher around the home screen. onLibraryUnreadable is called
// (from the event loop, never inside the home's own call) with the store's
// error when the home screen cannot read its first list.
QWidget *createDesktopApp(std::function<void(const QString &message)> onLibraryUnreadable = {});
