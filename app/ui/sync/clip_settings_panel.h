#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class OneShotTimer;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The page of the browser web clipper: three steps that install the
// extension, a button that unpacks the extension the application ships into
// "Tessaline-Clipper" of the application-support folder and shows it in the
// file manager, a button that copies the browser's extensions address, and
// behind a toggle the clip token with Copy and Rotate (after a question).
// The extension usually gets the token through its own connect action; the
// manual token is the fallback.
class ClipSettingsPanel : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // What the page works on; tests point it elsewhere.
    struct Parts {
        QString root;        // the application-support folder; the store's when empty
        QString archivePath; // the shipped extension archive; the asset when empty
        std::function<void(const QString &folder)> reveal; // the file manager when empty
    };

    static constexpr int copiedMs = 2000;

    explicit ClipSettingsPanel(bool embedded, QWidget *parent = nullptr);
    ClipSettingsPanel(bool embedded, Parts parts, QWidget *parent = nullptr);
    ~ClipSettingsPanel() override;

    void rebuild() override;

    const QString &token() const { return m_token; }
    bool isPreparing() const { return m_preparing; }
    bool tokenCopied() const { return m_tokenCopied; }
    bool addressCopied() const { return m_addressCopied; }
    const std::optional<QString> &statusText() const { return m_status; }
    QString extensionFolder() const;

    // The page's actions, as its buttons start them.
    QCoro::Task<> loadToken();
    QCoro::Task<> openExtensionFolder();
    void copyExtensionsAddress();
    void copyToken();
    QCoro::Task<> rotate();
    void setManualOpen(bool open);

Q_SIGNALS:
    void redrawn();

private:
    void render();
    QWidget *stepRow(int number, const QString &text);
    void flashFlag(bool ClipSettingsPanel::*flag);

    Parts m_parts;
    bool m_embedded;
    QString m_token;
    bool m_tokenCopied = false;
    bool m_addressCopied = false;
    bool m_preparing = false;
    bool m_manualOpen = false;
    std::optional<QString> m_status;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    std::vector<std::unique_ptr<OneShotTimer>> m_timers;
};
