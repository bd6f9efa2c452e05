/*
 * Pins how doubles become integers at ties and at the ends of the 16-bit and 32-bit ranges, where
 * a value that does not fit raises Failure, and what a field and a wrapped step keep when that
 * happens.
 */
#include "forms/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "forms/failure.h"

using forms::Failure;

TEST(Numeric, RoundsHalfToEven) {
    struct Case {
        double in;
        double out;
    } cases[] = {{500.5, 500}, {501.5, 502}, {0.5, 0},     {1.5, 2},       {2.5, 2},
                 {-0.5, 0},    {-1.5, -2},   {-2.5, -2},   {376.125, 376}, {2.4999, 2},
                 {2.5001, 3},  {150.5, 150}, {151.5, 152}, {-3.7, -4},     {7.0, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(forms::roundHalfEven(c.in), c.out) << c.in;
    }
}

TEST(Numeric, SixteenBitConversionsFailOutsideTheRange) {
    EXPECT_EQ(forms::toInt16(32767.4), 32767);
    EXPECT_EQ(forms::toInt16(-32768.5), -32768);  // half to even stays in range
    // The tie at 32767.5 goes to the even neighbour 32768, one past the range, while 32767.4 above
    // rounds back into it: the range applies to the rounded value.
    EXPECT_THROW(forms::toInt16(32767.5), Failure);
    EXPECT_THROW(forms::toInt16(-32769.0), Failure);
    EXPECT_THROW(forms::toInt16(std::nan("")), Failure);
    EXPECT_THROW(forms::checkedInt16(40000), Failure);
    EXPECT_EQ(forms::toInt32(2147483647.0), 2147483647);
    EXPECT_THROW(forms::toInt32(2147483648.0), Failure);
}

TEST(Numeric, Int16FieldKeepsItsValueWhenAnAssignmentFails) {
    forms::Int16 field = 1200;
    EXPECT_THROW(field = 70000, Failure);
    EXPECT_EQ(field, 1200);
    EXPECT_THROW(field = 1e9, Failure);
    EXPECT_EQ(field, 1200);
    // Assignment rounds ties to even too: 665.5 goes up, 150.5 goes down.
    field = 665.5;
    EXPECT_EQ(field, 666);
    field = 150.5;
    EXPECT_EQ(field, 150);
}

TEST(Numeric, ResumeNextSwallowsOnlyFailures) {
    int after = 0;
    forms::resumeNext([] { throw Failure("step"); });
    forms::resumeNext([&] { after = 1; });
    EXPECT_EQ(after, 1);
    EXPECT_THROW(forms::resumeNext([] { throw std::logic_error("bug"); }), std::logic_error);
}
