#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets: a target's input is one byte string,
// cut into parts where a target needs several (a table file and a text to
// read with it, say).
namespace FuzzInput {

// The input as bytes and as UTF-8 text (invalid sequences become U+FFFD).
QByteArray bytes(const uint8_t *data, size_t size);
QString text(const uint8_t *data, size_t size);

// The input cut at each line "@@" ("\n@@\n") into exactly count parts: the
// last part keeps any further separators, missing parts are empty.
QList<QByteArray> parts(const uint8_t *data, size_t size, int count);

// A folder of this process that holds the given files and no others: the
// name of each file goes with the part at the same position; an empty part
// leaves its file out. The same folder is reused by every run.
QString folderWith(const QStringList &names, const QList<QByteArray> &contents);

} // namespace FuzzInput

// A property every input must keep; a broken one stops the run like a crash,
// so that libFuzzer saves the input.
#define FUZZ_CHECK(condition) FuzzInput::check((condition), #condition, __FILE__, __LINE__)

namespace FuzzInput {
void check(bool holds, const char *condition, const char *file, int line);
} // namespace FuzzInput
