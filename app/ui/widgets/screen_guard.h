#pragma once

#include <QObject>
#include <QPointer>
#include <concepts>

// What a coroutine of a screen holds across its waits instead of `this`.
//
// After every co_await the coroutine asks the guard for its owner and stops
// silently when there is none: the owner was destroyed during the wait, or
// (for owners that can tell, through `bool isShown() const`) it is no longer
// shown. Coroutines that use it take their arguments by value, so nothing in
// the frame refers into an object that may be gone.
//
//     QCoro::Task<> NoteListActions::togglePin(Note note)
//     {
//         ScreenGuard guard(this);
//         co_await db.setPinned(note.id, !note.pinned);
//         auto *self = guard.get();
//         if (!self)
//             co_return;
//         co_await self->reload(true);
//     }
template <class T>
class ScreenGuard {
    static_assert(std::derived_from<T, QObject>, "ScreenGuard watches a QObject");

public:
    explicit ScreenGuard(T *owner)
        : m_owner(owner)
    {
    }

    // The owner while it exists and is shown, else null.
    T *get() const
    {
        T *owner = m_owner.data();
        if (!owner)
            return nullptr;
        if constexpr (requires(const T &t) {
                          {
                              t.isShown()
                              } -> std::convertible_to<bool>;
                      }) {
            if (!owner->isShown())
                return nullptr;
        }
        return owner;
    }

    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<T> m_owner;
};
