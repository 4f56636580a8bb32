// A peer's row as JSON, checked for each synchronised table.
#include "app/common/app_error.h"
#include "app/data/store/hlc.h"
#include "app/data/sync/peer_row_values.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 now = 1'700'000'000'000;

// What a table stores from an accepted row can always be taken into the
// clock.
void checkClockValues(const QVariantMap &values)
{
    const QString hlc = values.value(QStringLiteral("hlc")).toString();
    FUZZ_CHECK(hlc.isEmpty() || Hlc::parse(hlc));
    FUZZ_CHECK(values.value(QStringLiteral("updated_at")).toLongLong() <= Hlc::maxPart);
}

template <typename Check>
void tryRow(Check check)
{
    try {
        check();
    } catch (const InvalidArgumentError &) {
        // A malformed row is refused: what the store must do.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument json = QJsonDocument::fromJson(FuzzInput::bytes(data, size));
    if (!json.isObject())
        return 0;
    const QVariantMap row = json.object().toVariantMap();
    tryRow([&] { checkClockValues(PeerRowValues::noteWrite(row, true, now).values); });
    tryRow([&] { checkClockValues(PeerRowValues::projectValues(row, now)); });
    tryRow([&] { checkClockValues(PeerRowValues::sceneValues(row, now)); });
    tryRow([&] { checkClockValues(PeerRowValues::itemValues(row, now)); });
    tryRow([&] { PeerRowValues::annotationValues(row, now); });
    return 0;
}
