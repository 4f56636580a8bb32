#pragma once

#include "app/data/memory/memory_scene.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DesktopHomeState;

// What the sidebar's memory section and the scene page ask of the home
// screen: choose a scene, create, edit and delete scenes through their
// dialogs. Every change goes through the store, then the home lists are read
// again (keeping the selection) and a toast tells what happened. A failing
// store call leaves everything as last loaded. It also keeps whether the
// section is collapsed, which lives only as long as the screen.
//
// Coroutines watch this object with a ScreenGuard: once it is gone (or the
// home state or the dialogs' window is) they stop silently.
class MemoryScenesActions : public QObject {
    Q_OBJECT
public:
    // dialogParent: the widget whose window the dialogs open over.
    MemoryScenesActions(DesktopHomeState &state, QWidget *dialogParent, QObject *parent = nullptr);

    bool isShown() const;

    bool collapsed() const { return m_collapsed; }
    void toggleCollapsed();

    // Shows the scene's page in place of the list and the editor; clears the
    // Space and leaves fullscreen. Nothing is read again.
    void selectMemoryScene(const QString &uuid);
    // Creates a scene from the dialog and selects it.
    QCoro::Task<> createMemoryScene();
    QCoro::Task<> editMemoryScene(MemoryScene scene);
    // Asks first; the scene and its cards go to the trash.
    QCoro::Task<> deleteMemoryScene(MemoryScene scene);

Q_SIGNALS:
    void collapsedChanged();

private:
    QPointer<DesktopHomeState> m_state;
    QPointer<QWidget> m_dialogParent;
    bool m_collapsed = false;
};
