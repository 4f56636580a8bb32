#pragma once

#include <QString>
#include <functional>
#include <vector>

class LexiconG2P;

// Inputs that once made the read-aloud front end grow faster than its input
// (found by fuzzing), and ordinary prose beside them. Each case builds its
// input of a given size in UTF-16 code units and returns the work to time.
namespace FrontendShapes {

struct Case {
    const char *name;
    // Builds the input of about `characters` code units (untimed) and
    // returns the timed work on it.
    std::function<std::function<void()>(qsizetype characters)> prepare;
};

// The cases over a loaded front end. scratch is a folder where cases that
// time table loading write their files.
std::vector<Case> cases(LexiconG2P &g2p, const QString &scratch);

} // namespace FrontendShapes
