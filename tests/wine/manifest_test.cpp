// The application manifest of the built program, read back through the activation context API:
// what the system makes of it when it starts the program, not just what the file says.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <windows.h>

namespace {

// {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}: Windows 10 and 11.
constexpr GUID WINDOWS_10 = {
    0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};

// A compatibility element as Windows 10 returns it. mingw-w64's header predates its last
// field, and with it the 8-byte alignment that moves the elements after the count.
struct CompatibilityElement {
    GUID id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
    ULONGLONG maxVersionTested;
};
struct CompatibilityInformation {
    DWORD elementCount;
    CompatibilityElement elements[8];
};

/// The activation context of the program's manifest, resource 1
/// (CREATEPROCESS_MANIFEST_RESOURCE_ID), as the loader builds it for a new process.
class ProgramManifest : public testing::Test {
protected:
    void SetUp() override {
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = PROGRAM_FILE;
        request.lpResourceName = MAKEINTRESOURCEW(1);
        context = CreateActCtxW(&request);
        ASSERT_NE(context, INVALID_HANDLE_VALUE)
            << "no manifest in the program: " << GetLastError();
    }
    void TearDown() override {
        if (context != INVALID_HANDLE_VALUE) {
            ReleaseActCtx(context);
        }
    }

    template <typename T> T query(ULONG what) const {
        T result{};
        SIZE_T written = 0;
        EXPECT_TRUE(QueryActCtxW(0, context, nullptr, what, &result, sizeof result, &written))
            << GetLastError();
        return result;
    }

    HANDLE context = INVALID_HANDLE_VALUE;
};

TEST_F(ProgramManifest, RunsAsItsInvokerWhoElevatesItWhenNeeded) {
    const auto level =
        query<ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION>(RunlevelInformationInActivationContext);
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

TEST_F(ProgramManifest, SupportsWindows10And11Only) {
    const auto information =
        query<CompatibilityInformation>(CompatibilityInformationInActivationContext);
    ASSERT_EQ(information.elementCount, 1u);
    EXPECT_EQ(information.elements[0].type, ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS);
    EXPECT_TRUE(IsEqualGUID(information.elements[0].id, WINDOWS_10));
}

// Qt sets the DPI awareness itself; a setting in the manifest would make that fail.
TEST_F(ProgramManifest, LeavesDpiAwarenessToQt) {
    const std::pair<const wchar_t *, const wchar_t *> settings[] = {
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"},
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"},
    };
    for (const auto &[space, name] : settings) {
        WCHAR value[64] = {};
        SIZE_T written = 0;
        EXPECT_FALSE(
            QueryActCtxSettingsW(0, context, space, name, value, std::size(value), &written))
            << "declared: " << std::wstring(value);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SXS_KEY_NOT_FOUND));
    }
}

// Nothing else: no dependency, such as common controls 6, that would change what Qt draws.
TEST(ProgramManifestText, DependsOnNoOtherAssembly) {
    const HMODULE program = LoadLibraryExW(PROGRAM_FILE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr) << GetLastError();
    const HRSRC resource = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr) << GetLastError();
    const auto *bytes = static_cast<const char *>(LockResource(LoadResource(program, resource)));
    const std::string text(bytes, SizeofResource(program, resource));
    FreeLibrary(program);
    EXPECT_EQ(text.find("<dependency"), std::string::npos) << text;
}

} // namespace
