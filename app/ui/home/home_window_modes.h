#pragma once

// The window-level modes of the home screen: the sidebar collapsed, and
// fullscreen, where only the editor is shown. Fullscreen needs an open note.
// Mutators answer whether anything changed; announcing it is the owner's.
class HomeWindowModes {
public:
    bool sidebarHidden() const { return m_sidebarHidden; }
    bool fullscreen() const { return m_fullscreen; }

    // With a note open or in fullscreen: flips fullscreen; otherwise does
    // nothing.
    bool toggleFullscreen(bool noteOpen);
    // In fullscreen: leaves it and shows the sidebar; otherwise flips the
    // sidebar.
    void toggleSidebar();
    bool exitFullscreen();

private:
    bool m_sidebarHidden = false;
    bool m_fullscreen = false;
};
