/*
 * Tests that ValueNotifier emits changed() when setValue() brings a different value, and on every
 * direct call of notifyListeners(). QSignalSpy counts the emissions.
 */
#include "app/common/value_notifier.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ValueNotifier, NotifiesOnlyRealChanges)
{
    ValueNotifier<QString> notifier(u"a"_s);
    QSignalSpy changed(&notifier, &ValueNotifierBase::changed);

    // The constructor's value already counts as current, so setting it again returns false and
    // emits nothing.
    EXPECT_FALSE(notifier.setValue(u"a"_s));
    EXPECT_EQ(changed.count(), 0);

    EXPECT_TRUE(notifier.setValue(u"b"_s));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(notifier.value(), u"b"_s);

    EXPECT_FALSE(notifier.setValue(u"b"_s));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ValueNotifier, NotifyListenersAlwaysNotifies)
{
    ValueNotifier<int> notifier(7);
    QSignalSpy changed(&notifier, &ValueNotifierBase::changed);

    notifier.notifyListeners();
    notifier.notifyListeners();

    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(notifier.value(), 7);
}

} // namespace
