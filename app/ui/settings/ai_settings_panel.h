#pragma once

#include "app/ui/settings/ai_settings_form.h"
#include "app/ui/settings/settings_panel_frame.h"

#include <QList>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

// The page where the user brings an AI endpoint for the paper reader:
// provider presets, base URL, key (hidden unless asked) and model, a
// connection test, Save and Clear. The rules live in AiSettingsForm.
// embedded: inside the settings dialog; else in a dialog of its own, which
// closes on Save and Clear (closeRequested(true)) and Cancel (false).
class AiSettingsPanel : public SettingsPanelFrame {
    Q_OBJECT
public:
    explicit AiSettingsPanel(bool embedded, QWidget *parent = nullptr);

    const AiSettingsForm &form() const { return m_form; }
    // Parts as shown (tests).
    QLineEdit *baseUrlField() const { return m_baseUrl; }
    QLineEdit *keyField() const { return m_key; }
    QLineEdit *modelField() const { return m_model; }
    QPushButton *presetChip(const QString &id) const;
    QPushButton *eyeButton() const { return m_eye; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *statusLine() const { return m_status; }
    // Completes when the stored settings have been read into the fields.
    QCoro::Task<> loading();

Q_SIGNALS:
    void closeRequested(bool saved);
    void loaded();

protected:
    QString heading() const override;
    QString description() const override;
    void retranslate() override;

private:
    QCoro::Task<> load();
    QCoro::Task<> test();
    QCoro::Task<> save();
    QCoro::Task<> clear();
    void pickPreset(const QString &id);
    // Fields and chips from the form, and the status line.
    void refresh();
    void readFields();

    AiSettingsForm m_form;
    bool m_loaded = false;
    QList<QPushButton *> m_chips;
    QLineEdit *m_baseUrl = nullptr;
    QLineEdit *m_key = nullptr;
    QLineEdit *m_model = nullptr;
    QPushButton *m_eye = nullptr;
    QLabel *m_baseUrlLabel = nullptr;
    QLabel *m_keyLabel = nullptr;
    QLabel *m_modelLabel = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_privacy = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// The panel on its own in a dialog over host: true after Save or Clear,
// false after Cancel, nothing when dismissed beside it.
QCoro::Task<std::optional<bool>> showAiSettingsDialog(QWidget *host);
