#pragma once

#include <QString>

// What a model path names, checked before the engine opens it. Only a
// regular file (or a link to one) is opened: reading a FIFO blocks the
// engine's one queue for ever, a device can be read without end, and a
// folder fails somewhere deep inside the runtime.
enum class ModelFileKind { Missing, Regular, NotRegular };

// A dangling link or an empty path counts as missing.
ModelFileKind modelFileKind(const QString &path);
