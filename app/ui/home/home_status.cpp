/*
 * Stores agent names, answering false when the list, order included, is unchanged.
 */
#include "app/ui/home/home_status.h"

bool HomeStatus::setDetectedAgents(QStringList names)
{
    if (names == m_detectedAgents)
        return false;
    m_detectedAgents = std::move(names);
    return true;
}
