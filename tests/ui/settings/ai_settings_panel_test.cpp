/*
 * Checks the AI settings panel against preferences and a credential store kept in memory.
 * openPanel() builds a panel, embedded or on its own, and waits until the stored values are
 * loaded; tests then edit fields through type(), click buttons and compare fields, status line and
 * stores. The rules for starting and ending a connection test are checked on a bare
 * AiSettingsForm, so that part needs no panel. The interface language is shared by the whole
 * process, so the test that changes it sets it back.
 */
#include "app/ai/ai_preset.h"
#include "app/common/credential_store.h"
#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/theme/app_locale.h"
#include "tests/support/coro_wait.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/ui_fixture.h"
#include "tools/walkthrough/drawn_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TestCoro::wait;

namespace {

const QString ollama = u"http://127.0.0.1:11434/v1"_s;

class AiSettingsPanelTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Set before a panel is built, so that loading and saving go to this store.
        CredentialStore::setInstance(&secrets);
    }

    void TearDown() override
    {
        // The global pointer must not outlast secrets, which dies with the fixture.
        CredentialStore::setInstance(nullptr);
        UiFixture::TearDown();
    }

    std::unique_ptr<AiSettingsPanel> openPanel(bool embedded)
    {
        auto panel = std::make_unique<AiSettingsPanel>(embedded);
        // Loading is asynchronous: until it ends the fields need not hold the stored values.
        wait(panel->loading());
        return panel;
    }

    MemoryCredentialStore secrets;
};

void type(QLineEdit *field, const QString &text)
{
    // setText() emits textChanged but not textEdited, which Qt keeps for input by the user. The
    // signal is emitted by hand so that the panel takes the text as typed.
    field->setText(text);
    emit field->textEdited(text);
}

} // namespace

TEST_F(AiSettingsPanelTest, TheFieldsAndPresetComeFromWhatIsStored)
{
    struct Case {
        const char *what;
        QHash<QString, QString> stored;
        QString preset;
        QString baseUrl;
        QString model;
    };
    const AiPreset &qwen = AiPreset::all().first();
    // A preset is recognised by its exact address: one added slash makes the Ollama address
    // custom. With nothing stored the first preset fills the fields, but a model alone counts as
    // custom and leaves the address empty.
    const std::vector<Case> cases = {
        {"nothing stored", {}, u"qwen"_s, qwen.baseUrl, qwen.defaultModel},
        {"the Ollama address", {{u"ai_byok_base_url"_s, ollama}, {u"ai_byok_model"_s, u"llama"_s}}, u"ollama"_s,
         ollama, u"llama"_s},
        {"the Ollama address with a trailing slash",
         {{u"ai_byok_base_url"_s, ollama + u"/"_s}, {u"ai_byok_model"_s, u"llama"_s}}, u"custom"_s, ollama + u"/"_s,
         u"llama"_s},
        {"a model without address", {{u"ai_byok_model"_s, u"m"_s}}, u"custom"_s, u""_s, u"m"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole map, so no key of the case before remains.
        prefs.values = c.stored;
        const auto panel = openPanel(true);
        EXPECT_EQ(panel->form().presetId, c.preset);
        EXPECT_EQ(panel->baseUrlField()->text(), c.baseUrl);
        EXPECT_EQ(panel->modelField()->text(), c.model);
        EXPECT_EQ(panel->keyField()->echoMode(), QLineEdit::Password);
    }
}

// No font of the system draws emoji: the key's eye is a line icon, and every
// text of the panel has its glyphs, in both languages and both key states.
TEST_F(AiSettingsPanelTest, EveryTextAndTheEyeDrawInBothLanguages)
{
    for (const AppLanguage language : {AppLanguage::Zh, AppLanguage::En}) {
        AppLocale::instance().setValue(language);
        AppLocale::instance().syncWithPlatform();
        for (const bool embedded : {true, false}) {
            SCOPED_TRACE(std::to_string(int(language)) + (embedded ? " embedded" : " standalone"));
            const auto panel = openPanel(embedded);
            panel->show();
            // The click at the end of the first round reveals the key, so the second round checks
            // the other state of the eye.
            for (int state = 0; state < 2; ++state) {
                EXPECT_EQ(DrawnText::missingGlyphs(panel.get()), QStringList());
                EXPECT_TRUE(panel->eyeButton()->text().isEmpty());
                EXPECT_FALSE(panel->eyeButton()->icon().isNull());
                panel->eyeButton()->click();
            }
        }
    }
    // Later tests in the process expect the Chinese texts.
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

TEST_F(AiSettingsPanelTest, PresetsEyeAndTestFollowTheirRules)
{
    const auto panel = openPanel(true);
    type(panel->keyField(), u"sk-1"_s);
    panel->presetChip(u"deepseek"_s)->click();
    EXPECT_EQ(panel->baseUrlField()->text(), AiPreset::byId(u"deepseek"_s).baseUrl);
    EXPECT_EQ(panel->keyField()->text(), u"sk-1"_s);
    // Choosing custom keeps the address of the preset before it as a starting point for editing.
    panel->presetChip(u"custom"_s)->click();
    EXPECT_EQ(panel->form().presetId, u"custom"_s);
    EXPECT_EQ(panel->baseUrlField()->text(), AiPreset::byId(u"deepseek"_s).baseUrl);

    panel->eyeButton()->click();
    EXPECT_EQ(panel->keyField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(panel->keyField()->text(), u"sk-1"_s);
    panel->eyeButton()->click();
    EXPECT_EQ(panel->keyField()->echoMode(), QLineEdit::Password);

    // A remote address without a key: the fill-in message, nothing sent.
    type(panel->keyField(), QString());
    panel->testButton()->click();
    // The panel is never shown here, so isVisible() would be false whatever the status line does.
    EXPECT_TRUE(panel->statusLine()->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->statusLine()->text(), u"请先填好 Base URL、Model 与 API Key"_s);
    EXPECT_FALSE(panel->form().status->ok);
    EXPECT_FALSE(panel->form().testing);

    // The local Ollama address needs no key: the test starts.
    AiSettingsForm form;
    form.pickPreset(u"ollama"_s);
    EXPECT_TRUE(form.startTest());
    EXPECT_TRUE(form.testing);
    // A running test already has a status with ok set to true; only testing tells it from a
    // finished one.
    EXPECT_EQ(form.status, (AiSettingsForm::Status{u"正在测试连接…"_s, true}));
    form.testEnded(u"Connection failed: refused"_s);
    EXPECT_EQ(form.status, (AiSettingsForm::Status{u"Connection failed: refused"_s, false}));
    // A result belongs to the address it was made with, so choosing another preset drops it.
    form.pickPreset(u"qwen"_s);
    EXPECT_FALSE(form.status.has_value());
}

TEST_F(AiSettingsPanelTest, EmbeddedSaveAndClearStayAndTellWhatTheyDid)
{
    const auto panel = openPanel(true);
    EXPECT_FALSE(panel->cancelButton()->isVisibleTo(panel.get()));
    type(panel->baseUrlField(), u" https://a/v1 "_s);
    type(panel->keyField(), u" sk-2 "_s);
    panel->saveButton()->click();
    // Saving and clearing may go on after click() returns, so pending events are run before the
    // stores are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(prefs.values.value(u"ai_byok_base_url"_s), u"https://a/v1"_s);
    EXPECT_EQ(secrets.items().values(), QList<QString>{u"sk-2"_s});
    EXPECT_EQ(panel->statusLine()->text(), u"已保存 AI 配置"_s);

    panel->clearButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(secrets.items().isEmpty());
    EXPECT_FALSE(prefs.values.contains(u"ai_byok_base_url"_s));
    EXPECT_EQ(panel->statusLine()->text(), u"已清空 AI 配置"_s);
    EXPECT_EQ(panel->form().presetId, u"qwen"_s);
    EXPECT_TRUE(panel->keyField()->text().isEmpty());
    // A newly loaded panel must show the same address as the cleared one, so the defaults set by
    // clearing agree with those used when nothing is stored.
    EXPECT_EQ(openPanel(true)->baseUrlField()->text(), panel->baseUrlField()->text());
}

TEST_F(AiSettingsPanelTest, OnItsOwnSaveAndClearCloseWithTrueAndCancelWithFalse)
{
    struct Case {
        const char *button;
        bool saved;
    };
    for (const Case &c : std::vector<Case>{{"save", true}, {"clear", true}, {"cancel", false}}) {
        SCOPED_TRACE(c.button);
        const auto panel = openPanel(false);
        QSignalSpy closed(panel.get(), &AiSettingsPanel::closeRequested);
        // The names are C strings; making one side a std::string compares their characters and not
        // their addresses.
        QPushButton *button = c.button == std::string("save")    ? panel->saveButton()
                              : c.button == std::string("clear") ? panel->clearButton()
                                                                 : panel->cancelButton();
        EXPECT_TRUE(button->isVisibleTo(panel.get()));
        button->click();
        // The signal may already have come during click(). Calling wait() alone would then miss it
        // and fail after five seconds.
        EXPECT_TRUE(closed.count() == 1 || closed.wait(5000));
        // The signal's only checked argument tells the owner whether the configuration changed.
        EXPECT_EQ(closed.first().first().toBool(), c.saved);
    }
}
