/*
 * Starts a SyncEngine on a fresh database before each test and leaves the engine and the clip
 * token's bytes for the test to use.
 */
#pragma once

#include "app/common/credential_store.h"
#include "app/data/store/notes_db.h"
#include "app/sync/clip/clip_token.h"
#include "app/sync/sync_engine.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/support/coro_wait.h"

#include <memory>

// A real engine serving on loopback over a fresh store, with the clip
// token of an in-memory credential store.
class ClipEngineFixture : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        // The store is installed and the remembered token dropped before ensure() runs, so no
        // earlier test's token is handed out.
        CredentialStore::setInstance(&secrets);
        ClipToken::forgetForTesting();
        openDb();
        engine = std::make_unique<SyncEngine>(NotesDb::instance(), QStringLiteral("Desk"));
        engine->start(0, QHostAddress::LocalHost);
        token = TestCoro::wait(ClipToken::ensure(root())).toUtf8();
    }

    void TearDown() override
    {
        // The engine ends first, while the store and database it ran on are still in place.
        engine.reset();
        ClipToken::forgetForTesting();
        CredentialStore::setInstance(nullptr);
        NotesDbFixture::TearDown();
    }

    MemoryCredentialStore secrets;
    std::unique_ptr<SyncEngine> engine;
    QByteArray token;
};
