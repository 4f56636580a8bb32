#include "app/data/notes/lazy_note_doc.h"

LazyNoteDoc::LazyNoteDoc(NoteDoc doc)
    : m_state(std::make_shared<State>())
{
    m_state->doc = std::move(doc);
}

LazyNoteDoc LazyNoteDoc::later(std::function<NoteDoc()> make)
{
    LazyNoteDoc lazy;
    lazy.m_state = std::make_shared<State>();
    lazy.m_state->make = std::move(make);
    return lazy;
}

const NoteDoc &LazyNoteDoc::value() const
{
    if (!m_state) {
        static const NoteDoc blank;
        return blank;
    }
    State &state = *m_state;
    // make is only read and cleared inside call_once, so a second reader on
    // another thread waits for the first instead of racing it.
    std::call_once(state.once, [&state] {
        if (state.make) {
            state.doc = state.make();
            state.make = nullptr;
        }
    });
    return state.doc;
}
