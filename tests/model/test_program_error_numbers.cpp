// The error numbers the client and the stand-in server share.
#include "model/ProgramErrorNumbers.h"

#include <gtest/gtest.h>

namespace {

// A save refusal the report window shows by its message alone is one of
// exactly three; its neighbours and every other error reply show in full.
TEST(ProgramErrorNumbers, RefusalsShownShort)
{
    namespace E = ProgramErrorNumbers;
    EXPECT_EQ(E::RefusalsShownShort.size(), 3u);
    for (qint32 number = 9000; number <= 9045; ++number) {
        const bool shortForm = number == 9012 || number == 9013 || number == 9014;
        EXPECT_EQ(E::IsRefusalShownShort(number), shortForm) << number;
    }
    for (const qint32 number : {0, -9013, 53, 76, E::NoProjectConfiguration})
        EXPECT_FALSE(E::IsRefusalShownShort(number)) << number;
    static_assert(E::IsRefusalShownShort(E::SaveLockedByOther) && E::IsRefusalShownShort(E::SaveNoSuchReport)
                  && E::IsRefusalShownShort(E::SaveNotValid));
}

} // namespace
