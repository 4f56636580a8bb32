#pragma once

#include "app/common/credential_store.h"
#include "tests/data/notes_db_fixture.h"

// An open store in a temporary folder, with the credential store kept in
// memory so that stored secrets can be looked at.
class OpenStoreFixture : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        CredentialStore::setInstance(&m_secrets);
        openDb();
    }

    void TearDown() override
    {
        CredentialStore::setInstance(nullptr);
        NotesDbFixture::TearDown();
    }

    NotesDb &db() { return NotesDb::instance(); }

    SqlRows rows(const QString &sql, const QVariantList &args = {})
    {
        auto job = [sql, args](SqliteConnection &connection) { return connection.rawQuery(sql, args); };
        return DbTest::wait(db().run(std::move(job)));
    }

    void execute(const QString &sql, const QVariantList &args = {})
    {
        auto job = [sql, args](SqliteConnection &connection) { connection.execute(sql, args); };
        DbTest::wait(db().run(std::move(job)));
    }

    MemoryCredentialStore m_secrets;
};
