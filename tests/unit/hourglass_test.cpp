// The counting busy cursor over the application's override cursor.
#include "widgets/busycursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Busy means the topmost override cursor has the wait shape; with no override set at all the
// pointer is null and the answer is false.
bool busy()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace

TEST(THourglass, CountsNestedCalls)
{
    THourglass hourglass;
    EXPECT_EQ(hourglass.Count, 0);
    hourglass.On();
    hourglass.On();
    hourglass.Off();
    EXPECT_EQ(hourglass.Count, 1);
    EXPECT_TRUE(busy());
    hourglass.Off();
    EXPECT_EQ(hourglass.Count, 0);
    EXPECT_FALSE(busy());
    hourglass.Off(); // one Off too many stays at 0
    EXPECT_EQ(hourglass.Count, 0);
    EXPECT_FALSE(busy());
    // Only an empty override stack passes here, so any cursor left behind by the On and Off calls
    // above shows up as a failure.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "restored more often than set";
}

TEST(THourglass, ForceOffRestoresWhateverTheCount)
{
    THourglass hourglass;
    for (int i = 0; i < 3; ++i)
        hourglass.On();
    hourglass.ForceOff();
    EXPECT_EQ(hourglass.Count, 0);
    EXPECT_FALSE(busy());
}

TEST(THourglass, LeavesOtherOverrideCursorsAlone)
{
    // The cross cursor sits under the hourglass's wait cursor and must be on top again once the
    // hourglass is gone; the test restores it itself so later tests start with no override.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    {
        THourglass hourglass;
        hourglass.On();
        hourglass.On();
        EXPECT_TRUE(busy());
    } // destroyed while busy: gives its cursor back
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST(THourglass, OneSharedInstance)
{
    // Both calls must give the same address, so the On and ForceOff below act on one object;
    // ending with ForceOff keeps the shared instance from leaving other tests busy.
    EXPECT_EQ(&THourglass::shared(), &THourglass::shared());
    THourglass::shared().On();
    EXPECT_TRUE(busy());
    THourglass::shared().ForceOff();
    EXPECT_FALSE(busy());
}
