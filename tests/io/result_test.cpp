#include "io/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <variant>

namespace {

enum class Why { broken };

// Asking a result for what it does not hold throws, with a value or without one, rather than
// reading what is not there.
TEST(Result, AskedForWhatItDoesNotHoldItThrows) {
    const Result<int, Why> value = 7;
    const Result<int, Why> failedValue = failure(Why::broken, EIO);
    const Result<void, Why> done;
    const Result<void, Why> failedDone = failure(Why::broken, EIO);

    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), 7);
    EXPECT_THROW((void)value.error(), std::bad_variant_access);
    ASSERT_FALSE(failedValue.ok());
    EXPECT_EQ(failedValue.error().code, Why::broken);
    EXPECT_EQ(failedValue.error().systemError, EIO);
    EXPECT_THROW((void)failedValue.value(), std::bad_variant_access);

    EXPECT_TRUE(done.ok());
    EXPECT_THROW((void)done.error(), std::bad_variant_access);
    ASSERT_FALSE(failedDone.ok());
    EXPECT_EQ(failedDone.error().code, Why::broken);
    EXPECT_EQ(failedDone.error().systemError, EIO);
}

}  // namespace
