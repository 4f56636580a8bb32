#pragma once

#include <QByteArrayView>
#include <QVariantMap>

// One row of a sync message read from its JSON text straight into the Qt
// values WireJson::toVariant would give for it, without building the JSON
// tree first: a large exchange parses thousands of rows.
namespace WireRowParser {

// Throws WireJson::Invalid when text is no JSON object.
QVariantMap parseRow(QByteArrayView text);

} // namespace WireRowParser
