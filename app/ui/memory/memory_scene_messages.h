#pragma once

#include <QString>

// What the sidebar's memory section says: its header label and the texts
// of the scene actions, in the interface language at the moment of the call.
// name is shown as given (the stored or the display name, as the caller
// chooses).
namespace MemorySceneMessages {

// "记忆"/"Memory", with " (n)" while collapsed over at least one scene.
QString sectionLabel(bool collapsed, int sceneCount);

QString created(const QString &name);
QString deleted(const QString &name);
QString deleteTitle(const QString &name);
QString deleteBody();

} // namespace MemorySceneMessages
