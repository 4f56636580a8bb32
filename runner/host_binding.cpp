/*
 * Builds the registry on the messenger, which is declared first and so outlives it.
 */
#include "runner/host_binding.h"

HostBinding::HostBinding(RootViewSink showRoot)
    : m_views(&m_messenger)
    , m_showRoot(std::move(showRoot))
{
}
