#pragma once

#include "app/ai/ai_config.h"

#include <QString>
#include <optional>

// What the AI settings panel shows and the rules it follows, without the
// widgets: the three fields as typed, the highlighted preset, whether the
// key is hidden, whether a test runs and the status line.
class AiSettingsForm {
public:
    // The line under the fields: ok for a success or progress note, else a
    // problem.
    struct Status {
        QString message;
        bool ok = false;

        friend bool operator==(const Status &, const Status &) = default;
    };

    QString baseUrl;
    QString apiKey;
    QString model;
    QString presetId = QStringLiteral("deepseek");
    bool keyHidden = true;
    bool testing = false;
    std::optional<Status> status;

    // The stored settings arrived: nothing stored fills in the first preset
    // (the key stays as it is), else the stored values with the preset whose
    // address is exactly the stored one ("custom" when none).
    void loaded(const AiConfig &stored);
    // Highlights the preset and fills its address and model where it has
    // them; never touches the key; removes the status.
    void pickPreset(const QString &id);
    // The settings being edited, exactly as typed.
    AiConfig current() const;

    // A test may start: false with the fill-in status when the settings are
    // incomplete, else true with testing on and the progress status.
    bool startTest();
    // The test ended: no failure is success.
    void testEnded(const std::optional<QString> &failure);
    // After saving or clearing inside the settings dialog (a dialog of its
    // own closes instead). A failure of the stores is shown as a problem.
    void saved(const std::optional<QString> &failure);
    void cleared(const std::optional<QString> &failure);

private:
    void fillFirstPreset();
};
