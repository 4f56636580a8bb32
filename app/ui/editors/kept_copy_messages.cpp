/*
 * Words the notices that name a conflict copy by its title, each as a Chinese and an English text
 * handed to trPair(). The editor's notice picks its wording by the note's kind, while the sync's
 * notice needs the copy's title alone.
 */
#include "app/ui/editors/kept_copy_messages.h"

#include "app/common/tr.h"

using namespace Qt::StringLiterals;

QString editorKeptCopyMessage(const Note &note, const Note &copy)
{
    if (note.kind == NoteKind::Mindmap) {
        // An empty title would leave nothing between the quotes, so a placeholder name takes its
        // place; the wordings for other kinds do not name the original note.
        const QString shown = note.title.isEmpty() ? trPair(u"未命名导图"_s, u"Untitled Mind Map"_s) : note.title;
        return trPair(u"「"_s + shown + u"」已在别处更新，你的修改另存为「"_s + copy.title + u"」"_s,
                      u"\""_s + shown + u"\" changed elsewhere; your edits were kept as \""_s + copy.title + u"\""_s);
    }
    if (note.kind == NoteKind::Memo) {
        return trPair(u"这条笔记已在别处更改，你的改动另存为「"_s + copy.title + u"」"_s,
                      u"This note changed elsewhere; your edits were kept as \""_s + copy.title + u"\""_s);
    }
    return trPair(u"这篇文档已在别处更改，你的改动另存为「"_s + copy.title + u"」"_s,
                  u"This document changed elsewhere; your edits were kept as \""_s + copy.title + u"\""_s);
}

QString syncKeptCopyMessage(const QString &copyTitle)
{
    return trPair(u"另一台设备改了同一篇文档，这台设备上的改动另存为「"_s + copyTitle + u"」"_s,
                  u"Another device changed the same document; the edits made here were kept as \""_s + copyTitle +
                      u"\""_s);
}
