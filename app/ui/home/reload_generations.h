#pragma once

// Orders the home screen's list reloads, which are not serialised: each one
// takes a number when it starts, and its result is applied only when no
// reload that started later has been applied already. A slow reload that
// finishes last can therefore never bring back older lists.
class ReloadGenerations {
public:
    // The number of a reload that starts now.
    int begin() { return ++m_started; }
    // Whether the result of reload `generation` may be applied; when it may,
    // it counts as the one on screen.
    bool tryApply(int generation)
    {
        if (generation <= m_applied)
            return false;
        m_applied = generation;
        return true;
    }
    int applied() const { return m_applied; }

private:
    int m_started = 0;
    int m_applied = 0;
};
