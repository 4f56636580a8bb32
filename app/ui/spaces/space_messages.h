#pragma once

#include <QString>

// What the home screen tells the user about Spaces: the toasts after the
// Space actions and the texts of the delete confirmation, in the interface
// language at the moment of the call. name is shown as given.
namespace SpaceMessages {

QString created(const QString &name);
// A Space was moved under parentName.
QString movedInto(const QString &parentName);
QString movedToTop(const QString &name);
// A document was dropped on the Space name.
QString noteMovedTo(const QString &name);
QString archived(const QString &name);
QString restored(const QString &name);
QString movedToTrash(const QString &name);

QString deleteTitle(const QString &name);
// Tells where the sub-Spaces go when there are any, else where the notes go.
QString deleteBody(bool hasChildren);

} // namespace SpaceMessages
