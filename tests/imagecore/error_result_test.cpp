#include <stdexcept>

#include <gtest/gtest.h>

#include "imagecore/error/error_result.h"

namespace {

int32_t ThrownCode(void (*body)()) {
    try {
        body();
    } catch (const CJException& raised) {
        return raised.Code();
    }
    return 0;
}

TEST(ErrorResult, AnUnreadErrorIsThrownByItsLastHolderAndAReadOneIsNot) {
    struct Case {
        const char* what;
        void (*body)();
        int32_t thrown;
    };
    const Case cases[] = {
        {"unread", [] { CErrorResult result(keErrBadArgument); }, keErrBadArgument},
        {"read", [] { CErrorResult result(keErrBadArgument); (void)result.GetCode(); }, 0},
        {"read with HasCode", [] { CErrorResult result(keErrOutOfMemory); (void)result.HasCode(102); }, 0},
        {"success", [] { CErrorResult result; CErrorResult zero(0); }, 0},
        {"cleared by SetError(0)", [] { CErrorResult result(keErrBadArgument); result.SetError(0); }, 0},
        {"replaced by SetError", [] { CErrorResult result(keErrBadArgument); result.SetError(keErrNotAllocated); }, keErrNotAllocated},
        {"a copy re-arms a read record",
         [] {
             CErrorResult first(keErrNotAllocated);
             (void)first.GetCode();
             CErrorResult second(first);
             (void)first;
         },
         keErrNotAllocated},
        {"read by one holder, released by both",
         [] {
             CErrorResult first(keErrAborted);
             CErrorResult second = first;
             (void)second.GetCode();
         },
         0},
    };
    for (const Case& c : cases) EXPECT_EQ(ThrownCode(c.body), c.thrown) << c.what;
}

TEST(ErrorResult, ReleasingWhileAnotherExceptionUnwindsThrowsNothingMore) {
    bool caughtOriginal = false;
    try {
        CErrorResult unread(keErrBadArgument);
        throw std::runtime_error("first");
    } catch (const std::runtime_error&) {
        caughtOriginal = true;
    }
    EXPECT_TRUE(caughtOriginal);
}

TEST(ErrorResult, SelfAssignmentKeepsTheRecord) {
    CErrorResult result(keErrBadArgument);
    CErrorResult& alias = result;
    result = alias;
    result.Assign(alias);
    EXPECT_EQ(result.GetCode(), keErrBadArgument);
}

TEST(ErrorResult, FromExceptionCopiesTheCode) {
    EXPECT_EQ(CErrorResult::FromException(CJException(keErrDeviceBitmap)).GetCode(), keErrDeviceBitmap);
    EXPECT_EQ(CErrorResult::FromException(CJException(0)).GetCode(), 0);
}

TEST(ErrorText, FallsBackToTheUndefinedErrorFormat) {
    EXPECT_EQ(CoreErrorText(123), "An undefined error has occured - 123");
    EXPECT_STREQ(CJException(101).what(), "An undefined error has occured - 101");
    char small[12];
    LoadCoreErrorText(123, small, sizeof small);
    EXPECT_STREQ(small, "An undefine");
    CJException custom(5);
    custom.SetMessage("own text");
    EXPECT_STREQ(CJException(custom).what(), "own text");
}

TEST(ErrorResult, TheSharedRecordCarriesCode102) {
    EXPECT_EQ(SharedOutOfMemoryRecord().Code(), keErrOutOfMemory);
}

}  // namespace
