#pragma once

class QWidget;

// The root view of a started application: the theme host around the sync
// lifecycle watcher around the home screen.
QWidget *createDesktopApp();
