/*
 * Plays both sides of a pairing: this process shows a real PairDialog, while a DeviceProcess child
 * stands for the other device and obeys JSON commands. SetUp starts the child first, because its
 * id and port fill the answers that the fake discovery gives. The tests then click a found device
 * or type an address, and poll the child for the codes it was asked about. A finished pairing
 * shows up as the other device's name in the shared result, while a refusal leaves that empty and
 * puts a reason in the status text.
 */
#include "app/common/tr.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/sync/pair_address.h"
#include "app/ui/sync/pair_dialog.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/device_process.h"
#include "tests/sync/sync_service_fakes.h"
#include "tests/ui/sync_ui_fixture.h"
#include "tools/walkthrough/drawn_checks.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The pairing dialog of this process's sync service (a real engine on
// loopback) against another device in a child process, whose user the test
// plays.
class PairDialogTest : public SyncUiFixture {
protected:
    void SetUp() override
    {
        SyncUiFixture::SetUp();
        // A failed assertion here leaves SetUp early and the test body is not run. TearDown still
        // is, and resetting an empty other does nothing.
        ASSERT_TRUE(m_otherRoot.isValid());
        other = std::make_unique<DeviceProcess>(m_otherRoot.path());
        otherName = u"Device "_s + other->id().left(4);
        SyncService::Parts parts = SyncService::Parts::standard();
        parts.deviceName = []() -> QCoro::Task<QString> { co_return u"This computer"_s; };
        // Port 0 lets the system pick a free port, so this service cannot collide with the child
        // or with another running copy.
        parts.httpPort = 0;
        parts.httpAddress = QHostAddress::LocalHost;
        // The lambda reads answers when the service makes its discovery, not when SetUp stores the
        // lambda. That is why the list may be filled below, and why a test can still clear it
        // before opening the dialog.
        parts.makeDiscovery = [this](const QString &id, const QString &name, int port) {
            auto discovery = std::make_shared<FakeDiscovery>(id, name, port);
            discovery->answers = answers;
            return discovery;
        };
        answers = {Peer{other->id(), otherName, u"127.0.0.1"_s, other->port()}};
        makeService(parts);
    }

    void TearDown() override
    {
        other.reset();
        SyncUiFixture::TearDown();
    }

    // Opens the dialog and returns once its scan is over, so rows and status text can be checked
    // straight away. The window is the dialog's parent. Each call makes a new result, so a second
    // dialog in the same test does not start with the outcome of the first.
    PairDialog &openDialog()
    {
        result = std::make_shared<std::optional<QString>>();
        dialog = new PairDialog(window.get(), *service, result);
        // The dialog's own first scan finds this one running and stops.
        TestCoro::wait(dialog->scan());
        return *dialog;
    }

    // Several widgets may share an object name, so hidden ones are left out. isVisibleTo asks
    // whether the widget would show if the dialog did, which makes the answer independent of the
    // dialog's own visibility.
    template <class W>
    QList<W *> shown(const char *name) const
    {
        QList<W *> out;
        for (W *widget : dialog->findChildren<W *>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(dialog))
                out << widget;
        }
        return out;
    }
    QStringList shownTexts(const char *name) const
    {
        QStringList texts;
        for (QLabel *label : shown<QLabel>(name))
            texts << label->text();
        return texts;
    }

    // The codes the other device's user was shown, in order.
    QStringList codesAsked()
    {
        QStringList codes;
        // The child is asked afresh on each call, and requests it has already answered stay in its
        // list. After a refusal and a second try there are two codes, the newer one at index 1.
        for (const auto &request : other->call(DeviceProcess::Json{{"cmd", "pairRequests"}}))
            codes << QString::fromStdString(request["code"].get<std::string>());
        return codes;
    }

    // Waits until the child has an open request and has seen this many in total. The total alone
    // would also count answered requests, so the second attempt of a test passes 2, not 1. Gives
    // false when the wait times out.
    bool waitingFor(int requests)
    {
        return QTest::qWaitFor([&] {
            return other->call(DeviceProcess::Json{{"cmd", "pairWaiting"}}).get<int>() > 0 &&
                   int(codesAsked().size()) == requests;
        });
    }

    QTemporaryDir m_otherRoot;
    std::unique_ptr<DeviceProcess> other;
    QString otherName;
    QList<Peer> answers;
    // Shared with the dialog so that it can still be read after the dialog is deleted. It stays
    // empty unless a pairing succeeds.
    std::shared_ptr<std::optional<QString>> result;
    // Turns null by itself when the dialog is deleted, which lets a test wait for the closing to
    // finish.
    QPointer<PairDialog> dialog;
};

TEST_F(PairDialogTest, AFoundDeviceIsPairedWithTheCodeBothScreensShow)
{
    // With this policy a request stays open until answerPair is sent, which leaves time to inspect
    // the waiting state. Without it the child lets requests through unasked, as the typed address
    // test relies on.
    other->call(DeviceProcess::Json{{"cmd", "pairPolicy"}, {"policy", "hold"}});
    openDialog();
    ASSERT_EQ(dialog->discovered().size(), 1);
    EXPECT_EQ(shownTexts("pairDeviceName"), QStringList{otherName});
    // The test's device listens on a port of its own, which the row shows.
    EXPECT_EQ(shownTexts("pairDeviceHost"), QStringList{u"127.0.0.1:%1"_s.arg(other->port())});
    ASSERT_EQ(shown<QPushButton>("pairDeviceConnect").size(), 1);
    EXPECT_EQ(shown<QPushButton>("pairDeviceConnect").first()->text(), u"连接"_s);

    // The other user declines: the dialog is back at its list with the
    // reason.
    shown<QPushButton>("pairDeviceConnect").first()->click();
    ASSERT_TRUE(waitingFor(1));
    const QString first = codesAsked().at(0);
    EXPECT_EQ(dialog->code(), first);
    EXPECT_EQ(shownTexts("pairWaitingText"), QStringList{u"等待「"_s + otherName + u"」确认…"_s});
    // code() holds the plain characters while the label spreads them out: 4827 is drawn as 4 8 2
    // 7.
    EXPECT_EQ(shownTexts("verifyCode"), QStringList{spacedCode(first)});
    // During an open request the address part is out of sight and rescanning is off.
    EXPECT_TRUE(shown<QWidget>("pairManual").isEmpty());
    EXPECT_FALSE(dialog->findChild<QToolButton *>(u"pairRescan"_s)->isEnabled());
    other->call(DeviceProcess::Json{{"cmd", "answerPair"}, {"allowed", false}});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->connecting(); }));
    EXPECT_EQ(dialog->statusText(), u"对方拒绝了连接请求"_s);
    EXPECT_TRUE(dialog->code().isEmpty());
    EXPECT_EQ(shown<QPushButton>("pairDeviceConnect").size(), 1);

    // The next attempt carries its own code, and Allow pairs the devices.
    shown<QPushButton>("pairDeviceConnect").first()->click();
    ASSERT_TRUE(waitingFor(2));
    EXPECT_EQ(dialog->code(), codesAsked().at(1));
    other->call(DeviceProcess::Json{{"cmd", "answerPair"}, {"allowed", true}});
    ASSERT_TRUE(QTest::qWaitFor([this] { return result->has_value(); }));
    // The first star goes through the shared pointer and the second through the optional, which
    // the assertion above has shown to be filled.
    EXPECT_EQ(**result, otherName);
    const QList<TrustedDevice> trusted = TestCoro::wait(TrustedDevices::peers(db()));
    ASSERT_EQ(trusted.size(), 1);
    EXPECT_EQ(trusted.first().id, other->id());
    EXPECT_EQ(trusted.first().lastHost, u"127.0.0.1"_s);
}

TEST_F(PairDialogTest, ATypedAddressIsGreetedFirstThenPaired)
{
    setEnglishShown(true);
    // An empty list makes the scan find nobody, which brings up the status text checked next. It
    // has to be emptied before openDialog.
    answers.clear();
    openDialog();
    EXPECT_EQ(dialog->statusText(),
              u"No Tessaline devices found nearby. Make sure the other device is on the same Wi-Fi with the app open."_s);
    dialog->setManualOpen(true);
    ASSERT_EQ(shown<QLineEdit>("pairAddress").size(), 1);
    EXPECT_EQ(dialog->addressField()->placeholderText(), u"Peer address, e.g. 192.168.1.23"_s);

    struct Case {
        QString typed;
        QString status;
    };
    // Port 9 of loopback: nothing listens there.
    const Case refused[] = {
        {u"   "_s, u"Please enter the peer’s LAN address first"_s},
        {u"127.0.0.1:9"_s, u"Cannot reach 127.0.0.1. Check the address, network, and make sure Tessaline is open."_s},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(qPrintable(c.typed));
        dialog->addressField()->setText(c.typed);
        TestCoro::wait(dialog->connectManual());
        EXPECT_EQ(dialog->statusText(), c.status);
        EXPECT_FALSE(dialog->connecting());
    }
    // Neither failed address led to a pairing request, so the count of 1 further down belongs to
    // the good address alone.
    EXPECT_TRUE(codesAsked().isEmpty());

    // The blanks around the address must be cut off by the dialog, and the port has to be typed
    // because the child listens on one of its own.
    dialog->addressField()->setText(u" 127.0.0.1:"_s + QString::number(other->port()) + u" "_s);
    TestCoro::wait(dialog->connectManual());
    ASSERT_TRUE(QTest::qWaitFor([this] { return result->has_value(); }));
    EXPECT_EQ(**result, otherName);
    EXPECT_EQ(codesAsked().size(), 1);
    EXPECT_EQ(TestCoro::wait(TrustedDevices::peers(db())).size(), 1);
    setEnglishShown(false);
}

// The card grows with the texts an address brings, so the address field
// stays in view instead of scrolling away under them.
TEST_F(PairDialogTest, TheCardGrowsWithTheTextsOfATypedAddress)
{
    openDialog();
    dialog->setManualOpen(true);
    // Maps the field's rectangle into the viewport's coordinates and asks that it lie wholly
    // inside. The scroll bar's maximum must also be 0, meaning the whole content fits. It is
    // polled because layouts settle in the event loop, after the text has changed.
    const auto fieldInView = [this] {
        auto *scroll = dialog->findChild<QScrollArea *>();
        QLineEdit *field = dialog->addressField();
        const QRect shownAt(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
        return scroll->viewport()->rect().contains(shownAt) && scroll->verticalScrollBar()->maximum() == 0;
    };
    EXPECT_TRUE(QTest::qWaitFor(fieldInView));
    // Port 9 of loopback: nothing listens there.
    dialog->addressField()->setText(u"127.0.0.1:9"_s);
    TestCoro::wait(dialog->connectManual());
    ASSERT_TRUE(dialog->statusText().startsWith(u"连不上 127.0.0.1"_s));
    EXPECT_TRUE(QTest::qWaitFor(fieldInView));
}

// Each text an address brings (connecting, then cannot reach) leaves the
// card at the size its rule gives for what it now shows, in both languages,
// when the look for devices found none.
TEST_F(PairDialogTest, TheCardIsRefittedToItsRuleAfterEachTextOfATypedAddress)
{
    answers.clear();
    for (const AppLanguage language : {AppLanguage::Zh, AppLanguage::En}) {
        SCOPED_TRACE(language == AppLanguage::En ? "en" : "zh");
        AppLocale::instance().setLanguage(language);
        openDialog();
        dialog->setManualOpen(true);
        dialog->addressField()->setText(u"127.0.0.1:9"_s);
        TestCoro::wait(dialog->connectManual());
        ASSERT_TRUE(dialog->statusText().startsWith(trPair(u"连不上 "_s, u"Cannot reach "_s)));
        // cardSizes lists the cards that break their rule, so an empty list is a pass. The same
        // list is printed when the wait fails.
        const auto atRule = [this] { return DrawnChecks::cardSizes(window.get()).isEmpty(); };
        EXPECT_TRUE(QTest::qWaitFor(atRule)) << DrawnChecks::cardSizes(window.get()).join(u'\n').toStdString();
        dialog->finish(std::nullopt);
        // Deferred deletions are delivered now, so that the next language is measured without the
        // finished dialog still under the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PairDialogTest, AnAlreadyTrustedDeviceIsMarkedAndOffersReconnect)
{
    // The device is stored as trusted before the dialog opens, so the same discovery answer now
    // yields a marked row and another button text.
    trust(other->id(), otherName);
    openDialog();
    EXPECT_EQ(shownTexts("pairDeviceHost"), QStringList{u"127.0.0.1:%1 · 已绑定"_s.arg(other->port())});
    ASSERT_EQ(shown<QPushButton>("pairDeviceConnect").size(), 1);
    EXPECT_EQ(shown<QPushButton>("pairDeviceConnect").first()->text(), u"重连"_s);

    // Closing leaves with nothing.
    dialog->findChild<QToolButton *>(u"pairClose"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }));
    EXPECT_FALSE(result->has_value());
}

TEST_F(PairDialogTest, HelloCountsOnlyAJsonObjectWithStatus200)
{
    const std::optional<QVariantMap> hello = TestCoro::wait(PairDialog::helloOf(u"127.0.0.1"_s, other->port()));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->value(u"device"_s).toString(), other->id());
    // Both failures, a port where nothing listens and a host name with blanks in it, come back as
    // an empty optional.
    EXPECT_FALSE(TestCoro::wait(PairDialog::helloOf(u"127.0.0.1"_s, 9)));
    EXPECT_FALSE(TestCoro::wait(PairDialog::helloOf(u"bad host name"_s, other->port())));
}
