/*
 * Switches fullscreen and the sidebar, which share state because leaving fullscreen can reveal the
 * sidebar.
 */
#include "app/ui/home/home_window_modes.h"

bool HomeWindowModes::toggleFullscreen(bool noteOpen)
{
    // Blocks only entering: fullscreen can still be left without an open note.
    if (!noteOpen && !m_fullscreen)
        return false;
    m_fullscreen = !m_fullscreen;
    return true;
}

void HomeWindowModes::toggleSidebar()
{
    if (m_fullscreen) {
        m_fullscreen = false;
        // Shown even if it was collapsed before fullscreen.
        m_sidebarHidden = false;
    } else {
        m_sidebarHidden = !m_sidebarHidden;
    }
}

bool HomeWindowModes::exitFullscreen()
{
    if (!m_fullscreen)
        return false;
    m_fullscreen = false;
    return true;
}
