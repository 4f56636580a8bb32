#pragma once

#include "tests/sync/device_process.h"

#include <QString>

// A library made in a few statements inside a device: documents with
// generated text (a fifth of them tagged), the first `media` of them naming
// a picture of their own that the device holds, Spaces and annotations.
// Rows are stamped with the device's clock texts and uuids that begin with
// the given prefix (eight hexadecimal digits), so two devices can each make
// one without sharing a row.
namespace GeneratedLibrary {

struct Shape {
    int notes = 0;
    int media = 0;
    int mediaBytes = 64 * 1024;
    int projects = 0;
    int annotations = 0;
    QString uuidPrefix = QStringLiteral("00000000");
};

void fill(DeviceProcess &device, const Shape &shape);
// The picture of note i.
QString mediaName(const Shape &shape, int i);

} // namespace GeneratedLibrary
