#pragma once

#include <thread>

// Loads the system's font configuration on a thread of its own for as long as
// the object lives. The first text the program draws needs it, and reading it
// (dozens of XML files) is most of what that first text costs; it needs
// nothing of the toolkit, so it runs while the toolkit starts. The toolkit
// later finds the configuration loaded and uses it as it is.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::thread m_thread;
};
