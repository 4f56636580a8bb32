#pragma once

#include "app/engine/models/model_status.h"

#include <QStringList>
#include <optional>

// What the home screen reports beside its lists: the readiness of the speech
// model packs (the model banner), the latest synchronisation (the sidebar's
// sync row) and the coding agents found for the sidebar's connection hint.
// Mutators answer whether anything changed; announcing it is the owner's.
class HomeStatus {
public:
    const std::optional<ModelStatus> &modelStatus() const { return m_modelStatus; }
    const std::optional<qint64> &lastSyncAt() const { return m_lastSyncAt; }
    // Display names of coding agents for the hint; empty hides the hint.
    const QStringList &detectedAgents() const { return m_detectedAgents; }

    void setModelStatus(std::optional<ModelStatus> status) { m_modelStatus = status; }
    void setLastSyncAt(std::optional<qint64> ms) { m_lastSyncAt = ms; }
    bool setDetectedAgents(QStringList names);

private:
    std::optional<ModelStatus> m_modelStatus;
    std::optional<qint64> m_lastSyncAt;
    QStringList m_detectedAgents;
};
