#include <gtest/gtest.h>

#include "forms/numeric.h"

TEST(Numeric, Placeholder) { EXPECT_EQ(forms::roundHalfEven(500.5), 500.0); }
