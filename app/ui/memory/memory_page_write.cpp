/*
 * Turns the variant in a MemoryPageWrite into the one MemoryStore call that matches it and awaits
 * that call, so a failure there reaches whoever awaits this task.
 */
#include "app/ui/memory/memory_page_write.h"

QCoro::Task<> runMemoryPageWrite(NotesDb &db, MemoryPageWrite write)
{
    using W = MemoryPageWrite;
    // write is a by-value parameter kept in the coroutine, so these pointers stay valid across the
    // co_await. db is only a reference and must outlive the task.
    if (auto *create = std::get_if<W::CreateItem>(&write.what))
        co_await MemoryStore::createMemoryItem(db, create->item);
    else if (auto *approve = std::get_if<W::ApproveItem>(&write.what))
        co_await MemoryStore::approveMemoryItem(db, approve->uuid, approve->approval);
    else if (auto *remove = std::get_if<W::DeleteItem>(&write.what))
        co_await MemoryStore::deleteMemoryItem(db, remove->uuid);
    else if (auto *update = std::get_if<W::UpdateItem>(&write.what))
        co_await MemoryStore::updateMemoryItem(db, update->uuid, update->update);
    else if (auto *supersede = std::get_if<W::SupersedeItem>(&write.what))
        co_await MemoryStore::supersedeMemoryItem(db, supersede->uuid, supersede->replacement);
    else if (auto *scene = std::get_if<W::UpdateScene>(&write.what))
        co_await MemoryStore::updateMemoryScene(db, scene->uuid, scene->update);
}
