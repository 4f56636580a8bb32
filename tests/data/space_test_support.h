#pragma once

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "tests/data/db_test_support.h"

#include <QString>

// Helpers shared by the tests of note and Space operations.
namespace SpaceTest {

// The rows of sql on the open store.
inline SqlRows rows(const QString &sql, const QVariantList &args = {})
{
    auto job = [sql, args](SqliteConnection &db) { return db.rawQuery(sql, args); };
    return DbTest::wait(NotesDb::instance().run(std::move(job)));
}

inline void execute(const QString &sql, const QVariantList &args = {})
{
    auto job = [sql, args](SqliteConnection &db) { db.execute(sql, args); };
    DbTest::wait(NotesDb::instance().run(std::move(job)));
}

// The message of the InvalidArgumentError that task ends with, or "" when
// it succeeds. Any other failure is rethrown.
template <typename T>
QString refusalOf(QCoro::Task<T> task)
{
    try {
        DbTest::wait(std::move(task));
    } catch (const InvalidArgumentError &error) {
        return error.message();
    }
    return QString();
}

// Switches the interface language for one scope.
class LanguageScope {
public:
    explicit LanguageScope(bool english)
        : m_previous(isEnglishShown())
    {
        setEnglishShown(english);
    }
    ~LanguageScope() { setEnglishShown(m_previous); }
    Q_DISABLE_COPY_MOVE(LanguageScope)

private:
    bool m_previous;
};

} // namespace SpaceTest
