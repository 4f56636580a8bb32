#include "app/agents/mcp_installer.h"

namespace McpInstaller {

QCoro::Task<AgentConnectionSummary> detectConnectionSummary()
{
    // The agent targets and their configuration formats arrive with the
    // agent panel; until then nothing is detected and no hint is shown.
    AgentConnectionSummary summary;
    co_return summary;
}

} // namespace McpInstaller
