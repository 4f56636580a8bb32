/*
 * Gives UI tests a visible window, credentials kept in memory, and helpers to trust devices and
 * answer confirmation dialogs. A derived fixture runs this SetUp first and then hands its chosen
 * parts to makeService. TearDown removes widgets, then the service, then the credential store, so
 * that nothing is destroyed while something still relies on it.
 */
#pragma once

#include "app/common/credential_store.h"
#include "app/data/store/ids.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/sync_service.h"
#include "tests/ui/home_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

// A shown window on the home fixture's store with secrets in memory, and a
// sync service of the test's own made from parts the test chooses.
class SyncUiFixture : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        CredentialStore::setInstance(&secrets);
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        // Widgets waiting for a deferred deletion go now, while the service they may refer to
        // still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        service.reset();
        CredentialStore::setInstance(nullptr);
        HomeFixture::TearDown();
    }

    void makeService(SyncService::Parts parts) { service = std::make_unique<SyncService>(std::move(parts)); }

    // Stores a trusted device and returns once it is written. Leaving out lastSyncAt means that it
    // has never been synced.
    TrustedDevice trust(const QString &id, const QString &name, std::optional<qint64> lastSyncAt = {})
    {
        TrustedDevice device;
        device.id = id;
        device.name = name;
        device.secret = newSecret();
        // Counts 1, 2, 3 instead of reading the clock, so devices added in quick succession keep a
        // definite order.
        device.trustedAt = ++m_trustedAt;
        device.lastSyncAt = lastSyncAt;
        device.lastHost = QStringLiteral("127.0.0.1");
        TestCoro::wait(TrustedDevices::addPeer(db(), device));
        return device;
    }

    // The confirmation dialog shown over the window, if any.
    QDialog *shownConfirm() const
    {
        for (QDialog *dialog : window->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            // An answered dialog can remain a child of the window until it is deleted, so only a
            // visible one counts.
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    static QString textOf(const QWidget *dialog, const char *name)
    {
        const auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
        // A missing label gives an empty text, so the caller's comparison fails instead of
        // crashing.
        return label ? label->text() : QString();
    }

    static void press(const QWidget *dialog, const char *button)
    {
        auto *target = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
        // A failure here ends only this helper, and the calling test goes on.
        ASSERT_TRUE(target) << button;
        target->click();
    }

    // Declared before the service so that it is destroyed after it. The credential store is given
    // its address, not a copy.
    MemoryCredentialStore secrets;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<SyncService> service;

private:
    qint64 m_trustedAt = 0;
};
