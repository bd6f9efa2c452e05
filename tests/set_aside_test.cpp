#include "setaside/set_aside.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doubles.h"

using testing_support::TestPlatform;

TEST(SetAside, TheManagerWindowComesHiddenOnFirstUseAndItsListsFollowTheLoad) {
    TestPlatform tp;
    {
        quadrivo::SetAside setAside(tp.platform);
        EXPECT_FALSE(setAside.hasForm2());
        EXPECT_TRUE(tp.windows.attached.empty());

        setAside.clearLists();
        ASSERT_TRUE(setAside.hasForm2());
        quadrivo::Form2& f2 = setAside.form2();
        EXPECT_EQ(tp.windows.attached, std::vector<forms::Window*>{&f2});
        EXPECT_FALSE(f2.visible());

        f2.ListNO.addItem("old.jpg");
        for (const char* name : {"b.jpg", "a.jpg", "c.gif"}) {
            setAside.addName(name);
        }
        setAside.showTotals();
        EXPECT_EQ(f2.ListSI.items().items(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.gif"}));
        EXPECT_EQ(f2.TotSI.caption(), "3");
        EXPECT_EQ(f2.TotNO.caption(), "1");

        setAside.clearLists();
        setAside.showTotals();
        EXPECT_EQ(f2.ListSI.listCount(), 0);
        EXPECT_EQ(f2.ListNO.listCount(), 0);
        EXPECT_EQ(f2.TotSI.caption(), "0");
        EXPECT_EQ(&setAside.form2(), &f2);  // one window for the whole run

        setAside.release();
        EXPECT_TRUE(tp.windows.attached.empty());
    }
    EXPECT_EQ(tp.windows.detachCalls, 1);  // released once: the end does not detach again
}

TEST(SetAside, EndingWithoutTheManagerWindowDetachesNothing) {
    TestPlatform tp;
    { quadrivo::SetAside setAside(tp.platform); }
    EXPECT_EQ(tp.windows.detachCalls, 0);
}
