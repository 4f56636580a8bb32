#pragma once

#include "app/common/clock.h"
#include "app/common/fake_clock.h"
#include "app/data/store/notes_db.h"
#include "app/voice/voice_service.h"
#include "tests/support/coro_wait.h"
#include "tests/ui/ui_fixture.h"

#include <QTemporaryDir>

// Answers the model status from a field; no dictation.
class StatusOnlyVoice final : public VoiceService {
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<ModelStatus> status() override { co_return value; }
    QCoro::Task<> ensureAsr() override { co_return; }
    QCoro::Task<AsrResult> transcribe(QByteArray) override { co_return AsrResult(); }

    ModelStatus value;
};

// A fresh store in a temporary folder, time standing still at nowMs, a fake
// speech service and the UI singletons at their start-up values.
class HomeFixture : public UiFixture {
protected:
    static constexpr qint64 nowMs = 1'700'000'000'000;

    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        Clock::setInstance(&clock);
        VoiceService::setInstanceForTesting(&voice);
        NotesDb::resetInstanceForTesting();
        TestCoro::wait(NotesDb::instance().open(m_dir.path()));
    }

    void TearDown() override
    {
        NotesDb::resetInstanceForTesting();
        VoiceService::setInstanceForTesting(nullptr);
        Clock::setInstance(nullptr);
        UiFixture::TearDown();
    }

    NotesDb &db() { return NotesDb::instance(); }

    // Creating notes at distinct times keeps "newest first" well defined.
    Note memo(const QString &text)
    {
        clock.advance(1000);
        return TestCoro::wait(db().insert(text));
    }
    Note doc(const QString &markdown, const QString &projectUuid = {}, NoteKind kind = NoteKind::Doc)
    {
        clock.advance(1000);
        CreateDocOptions options;
        options.kind = kind;
        if (!projectUuid.isEmpty())
            options.projectUuid = projectUuid;
        return TestCoro::wait(db().createDoc(markdown, options));
    }
    Project space(const QString &name)
    {
        clock.advance(1000);
        return TestCoro::wait(db().createProject(name, QString()));
    }

    FakeClock clock{nowMs};
    StatusOnlyVoice voice;
    QTemporaryDir m_dir;
};
