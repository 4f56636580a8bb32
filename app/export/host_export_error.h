#pragma once

#include "channel/method_reply.h"

#include <QString>

// An error the print host answered, as the user reads it after "Export
// failed: ". The host's own texts are Chinese ("上一次导出还没结束"), so for
// the codes it is known to send the English interface shows a text of ours
// and the Chinese one the host's words; any other code keeps its code and
// message as they came ("code: message").
QString hostExportErrorText(const ChannelError &error);
