// The position file on Windows: its folder under %LOCALAPPDATA%, the
// atomic write over an existing file, and what reading and deleting a
// missing file say.
#include "app/position_store.h"
#include "platform/test_hooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

using namespace platform;

namespace {

// Points LOCALAPPDATA at a scratch folder for each test and puts the old value back afterwards, so
// storing and forgetting a place here leaves the user's own position file alone.
class Win32FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
        // GetTempPathW ends its path with a backslash, so the name is appended directly. The
        // process id keeps simultaneous runs apart. The folder is only named here, not made,
        // because the first test starts without it.
        m_root = std::wstring(temp) + L"dialclock-files-" + std::to_wstring(::GetCurrentProcessId());
        wchar_t saved[MAX_PATH];
        const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH);
        // On success the call returns the length without the terminator; for a short buffer it
        // returns the size needed, so only a length below MAX_PATH means `saved` holds the value.
        if (length > 0 && length < MAX_PATH)
            m_saved = saved;
        ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", m_root.c_str()));
    }

    // Files go before their folders, since RemoveDirectoryW removes only empty ones. A null value
    // deletes the variable.
    void TearDown() override
    {
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", m_saved.empty() ? nullptr : m_saved.c_str());
        ::DeleteFileW((m_root + L"\\dialclock\\position").c_str());
        ::DeleteFileW((m_root + L"\\dialclock\\position.new").c_str());
        ::RemoveDirectoryW((m_root + L"\\dialclock").c_str());
        ::RemoveDirectoryW(m_root.c_str());
    }

    std::wstring m_root, m_saved;
};

TEST_F(Win32FilesTest, TheFileIsUnderLocalAppDataAndWrittenWhole)
{
    const std::string path = StateFilePath("dialclock", "position");
    ASSERT_NE(path.find("dialclock-files-"), std::string::npos) << path;
    // The expected ending has 1 + 9 + 1 + 8 = 19 characters.
    EXPECT_EQ(path.substr(path.size() - 19), "\\dialclock\\position");

    std::string contents, error;
    EXPECT_EQ(ReadSmallFile(path, 100, contents, error), FileRead::missing) << "no folder yet";
    EXPECT_EQ(RecallPlace(), std::nullopt);
    EXPECT_TRUE(RemoveFile(path, error)) << "nothing to delete is no failure";

    RememberPlace(Placement{-1200, 30, 240});
    EXPECT_EQ(RecallPlace(), (Placement{-1200, 30, 240})) << "the folder is made and the file written";
    RememberPlace(Placement{5, 6, 700});
    EXPECT_EQ(RecallPlace(), (Placement{5, 6, 700})) << "an existing file is replaced";

    // The stop affects one write only: the RememberPlace further down goes through without a
    // reset.
    StopNextWriteBeforeRename();
    EXPECT_FALSE(WriteFileAtomically(path, FormatPlacement(Placement{1, 2, 300}), error));
    EXPECT_EQ(RecallPlace(), (Placement{5, 6, 700})) << "a write stopped before the rename leaves the old file";
    RememberPlace(Placement{7, 8, 300});
    EXPECT_EQ(RecallPlace(), (Placement{7, 8, 300})) << "and does not stand in the next one's way";

    EXPECT_EQ(ForgetPlace(), 0);
    EXPECT_EQ(ReadSmallFile(path, 100, contents, error), FileRead::missing);
}

TEST_F(Win32FilesTest, MonitorsListThePrimaryOneFirst)
{
    // RECT needs its namespace here because <windows.h> declares a global one too.
    const std::vector<platform::RECT> monitors = MonitorRects();
    ASSERT_FALSE(monitors.empty());
    const platform::RECT primary = PrimaryMonitorRect();
    EXPECT_EQ(monitors[0].left, primary.left);
    EXPECT_EQ(monitors[0].top, primary.top);
    EXPECT_EQ(monitors[0].right, primary.right);
    EXPECT_EQ(monitors[0].bottom, primary.bottom);
}

}  // namespace
