#pragma once

// A view that ThemeHost refreshes in place after a change of theme or
// language: rebuild() reads the Pal colours and trPair texts again and applies
// them to the widgets the view already has, so their state survives. A view
// styles itself when it is built; the host calls rebuild() only on a change.
class Rebuildable {
public:
    virtual ~Rebuildable() = default;
    virtual void rebuild() = 0;
};
