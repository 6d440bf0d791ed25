// The entry of the Windows tests.
//
// Two of the portable tests compiled in do not hold on Windows, and are
// left out unless a --gtest_filter names them:
// - DrawFaceTest.HandsAtThreeOClock checks pixels exactly half a stroke's
//   width from its centre line, which GDI leaves out; win32_face_test.cpp
//   checks the same strokes at GDI's edges.
// - DrawFaceTest.DateLineInTheUsersLocale switches the C library's locale,
//   which Windows does not read; win32_system_test.cpp checks the date line
//   in the locale the test was started in.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    GTEST_FLAG_SET(filter, "-DrawFaceTest.HandsAtThreeOClock:DrawFaceTest.DateLineInTheUsersLocale");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
