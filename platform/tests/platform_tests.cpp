/*
 * Google Test cases for the platform helpers: GUID text, path parts, UTF-8 and case handling,
 * format filling, command-line switches, atomic file replacement, renaming through a handle,
 * profile files, the worker thread and message wait, named objects and the file-attribute seam.
 * Tests that touch the disk work inside a testkit::TempFolder, building paths with its / operator.
 * They then check with testkit::ReadTree that no stray file was left.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include "platform/atomic_file.h"
#include "platform/command_line.h"
#include "platform/file_attributes.h"
#include "platform/guid.h"
#include "platform/handle.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/wait.h"
#include "platform/worker_thread.h"
#include "tests/support/testkit.h"

using namespace platform;

TEST(Guid, TextRoundTripAndRejects) {
    const GUID guid = *NewGuid();
    // The text form has the fixed length kGuidTextLength and upper-case hex; parsing accepts lower
    // case as well.
    const std::wstring text = GuidToText(guid);
    ASSERT_EQ(text.size(), kGuidTextLength);
    EXPECT_EQ(text, ToUpper(text));
    EXPECT_TRUE(IsEqualGUID(*GuidFromText(text), guid));
    EXPECT_TRUE(IsEqualGUID(*GuidFromText(ToLower(text)), guid));
    EXPECT_EQ(GuidToText(GUID{}), L"{00000000-0000-0000-0000-000000000000}");
    // Rejected forms: empty text, a last group one digit short, no braces, a non-hex 'G', and '+'
    // in place of '-'.
    for (const wchar_t* bad : {L"", L"{00000000-0000-0000-0000-00000000000}", L"00000000-0000-0000-0000-000000000000",
                               L"{0000000G-0000-0000-0000-000000000000}", L"{00000000+0000-0000-0000-000000000000}"})
        EXPECT_FALSE(GuidFromText(bad)) << ToUtf8(bad);
}

TEST(Path, RuleAndParts) {
    // The drive and folder written in the name give way to the given folder, with or without that
    // folder's trailing backslash.
    EXPECT_EQ(ApplyPathRule(L"C:\\Prog", L"D:\\elsewhere\\TarnBackup.set"), L"C:\\Prog\\TarnBackup.set");
    EXPECT_EQ(ApplyPathRule(L"C:\\Prog\\", L"x.ini"), L"C:\\Prog\\x.ini");
    EXPECT_EQ(WithTrailingBackslash(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\a\\\\"), L"C:\\a");
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\"), L"C:\\");
    EXPECT_EQ(FolderOf(L"C:\\a\\b.txt"), L"C:\\a");
    EXPECT_EQ(FileNameOf(L"C:\\a\\b.txt"), L"b.txt");
    EXPECT_EQ(ExtensionOf(L"x\\b.tar.gz"), L".gz");
    // The dot belongs to the folder name, so the file has no extension.
    EXPECT_EQ(ExtensionOf(L"x.d\\b"), L"");
    EXPECT_EQ(StemOf(L"x\\b.tar.gz"), L"b.tar");
    EXPECT_EQ(SplitDriveFolder(L"C:\\a\\b").drive, L"C:");
    EXPECT_EQ(SplitDriveFolder(L"\\\\srv\\share\\set").drive, L"\\\\srv\\share");
    EXPECT_EQ(SplitDriveFolder(L"\\\\srv\\share\\set").folder, L"\\set");
    EXPECT_EQ(ExtendedLengthPath(L"C:\\a"), L"\\\\?\\C:\\a");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\srv\\s\\a"), L"\\\\?\\UNC\\srv\\s\\a");
}

TEST(Text, Utf8AndCase) {
    // Latin text, CJK text and a character outside the Basic Multilingual Plane, which takes a
    // surrogate pair in UTF-16, must all survive the round trip.
    const std::wstring text = L"J\u00FCrgen \u7530\u4E2D \U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    // U+00FC encodes as the two bytes C3 BC.
    EXPECT_EQ(ToUtf8(L"\u00FC"), "\xC3\xBC");
    EXPECT_EQ(ToUpper(L"photo.jpg"), L"PHOTO.JPG");
    EXPECT_TRUE(EqualsNoCase(L"Photo.Jpg", L"PHOTO.JPG"));
    EXPECT_TRUE(EqualsNoCase(L"C:\\\u00C9t\u00E9.txt", L"c:\\\u00E9T\u00C9.TXT"));  // the rest after plain ASCII
    EXPECT_FALSE(EqualsNoCase(L"C:\\\u00C9t\u00E9.txt", L"C:\\\u00C9t\u00E8.txt"));
    EXPECT_FALSE(EqualsNoCase(L"a[", L"A{"));  // '[' and '{' are no case pair
    std::string joined = "x";
    AppendUtf8(joined, L"\u00FC");
    AppendUtf8(joined, L"y");
    EXPECT_EQ(joined, "x\xC3\xBCy");
    EXPECT_TRUE(EndsWithNoCase(L"a.DLL", L".dll"));
    EXPECT_FALSE(EndsWithNoCase(L"a.dll.bak", L".dll"));
    wchar_t small[4];
    EXPECT_TRUE(CopyToFixed(small, 4, L"abc"));
    // "abcd" needs five places with its terminator, one more than the four given; the failed copy
    // leaves an empty string, as the next check shows.
    EXPECT_FALSE(CopyToFixed(small, 4, L"abcd"));
    EXPECT_EQ(small[0], L'\0');
}

TEST(Text, FillFormatTakesValuesInOrder) {
    struct Case {
        const wchar_t* format;
        std::initializer_list<std::wstring> values;
        const wchar_t* expected;
    };
    // Each format mark takes the next value in order, and "%%" writes a single "%".
    const Case cases[] = {
        {L"%s : %d (%s)", {L"Photos", L"12", L"3.40 MB"}, L"Photos : 12 (3.40 MB)"},
        {L"%d%% done", {L"40"}, L"40% done"},
        {L"\"%s\" or \"%s\"?", {L"Set"}, L"\"Set\" or \"\"?"},  // a mark without a value stays empty
        {L"50% off %x", {}, L"50% off %x"},                    // only %s and %d are marks
        {L"ends with %", {L"unused"}, L"ends with %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, FillFormat(c.format, c.values)) << ToUtf8(c.format);
    EXPECT_EQ(L"1.00 KB", ByteSizeText(1024));
}

TEST(CommandLine, Switches) {
    // One line mixes a quoted value with spaces and non-ASCII text, a '-' prefix, a tab as
    // separator, a bare word, and "/:v", a switch without a name.
    const std::wstring line =
        L"\"C:\\P\\LmrBackup.exe\" /ScheduleOnly:\"C:\\Users\\J\u00FCrgen\\My Projects\\a.xml\" "
        L"-prjguid:{1} noswitch /Folder:C:\\x\t/:v";
    // Names match regardless of case, and the quotes around the value are removed.
    EXPECT_EQ(FindSwitch(line, L"scheduleonly").value_or(L"?"), L"C:\\Users\\J\u00FCrgen\\My Projects\\a.xml");
    EXPECT_EQ(FindSwitch(line, L"PrjGUID").value_or(L"?"), L"{1}");
    EXPECT_EQ(FindSwitch(line, L"Folder").value_or(L"?"), L"C:\\x");
    // A word without '/' or '-' is no switch.
    EXPECT_FALSE(FindSwitch(line, L"noswitch"));
    // There are three switches: ScheduleOnly, prjguid and Folder; neither the bare word nor the
    // nameless "/:v" counts.
    EXPECT_EQ(ParseSwitches(line).size(), 3u);
}

// Each switch in each spelling a starter may use, followed by further
// switches: a quote or backslash read wrongly would swallow them.
TEST(CommandLine, EverySpellingOfAQuotedValue) {
    for (const std::wstring& path : testkit::CommandLinePaths()) {
        for (const std::wstring& project : testkit::SwitchSpellings(L"ScheduleOnly", path)) {
            for (const std::wstring& folder : testkit::SwitchSpellings(L"Folder", path)) {
                // The program path itself holds a space and is quoted, and a tab separates two of
                // the switches.
                const std::wstring line = L"\"C:\\P Q\\LmrBackup.exe\" " + project + L" /PrjGUID:{1}\t" + folder + L" /All";
                SCOPED_TRACE(line);
                EXPECT_EQ(FindSwitch(line, L"ScheduleOnly").value_or(L"?"), path);
                EXPECT_EQ(FindSwitch(line, L"PrjGUID").value_or(L"?"), L"{1}");
                EXPECT_EQ(FindSwitch(line, L"Folder").value_or(L"?"), path);
                // Only /All, which has no value, is a flag.
                EXPECT_EQ(ParseFlags(line), std::vector<std::wstring>{L"All"});
            }
        }
    }
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
    testkit::TempFolder folder;
    const std::wstring path = folder / L"data.xml";
    ASSERT_TRUE(WriteFileAtomically(path, "first version"));
    ASSERT_TRUE(WriteUtf16FileAtomically(path, L"\u00E9"));
    // The UTF-16 write replaces the earlier bytes entirely: a byte-order mark FF FE, then é as E9
    // 00.
    EXPECT_EQ(testkit::ReadFileBytes(path), std::string("\xFF\xFE\xE9\x00", 4));
    // A single entry means no temporary file was left behind.
    EXPECT_EQ(testkit::ReadTree(folder.path()).size(), 1u);
    // A target that cannot be replaced keeps its content and leaves no temporary.
    ASSERT_TRUE(CreateFolderTree(folder / L"locked"));
    // The target is a folder, so a file cannot replace it.
    EXPECT_FALSE(WriteFileAtomically(folder / L"locked", "x"));
    EXPECT_EQ(testkit::ReadTree(folder.path()).size(), 2u);
}

TEST(AtomicFile, WaitsOutAReaderThatHoldsTheTargetForAMoment) {
    testkit::TempFolder folder;
    const std::wstring path = folder / L"data.xml";
    ASSERT_TRUE(WriteFileAtomically(path, "first version"));
    // A reader as most programs open a file: others may read, not delete or rename.
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The thread closes the reader 150 ms later, so the write below starts while the target is
    // still held and must still succeed.
    HANDLE closer = CreateThread(
        nullptr, 0,
        [](void* handle) -> DWORD {
            Sleep(150);
            CloseHandle(static_cast<HANDLE>(handle));
            return 0;
        },
        reader, 0, nullptr);
    EXPECT_TRUE(WriteFileAtomically(path, "second version"));
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(closer);
    EXPECT_EQ(testkit::ReadFileBytes(path), "second version");
    EXPECT_EQ(testkit::ReadTree(folder.path()).size(), 1u);
}

// An open file takes a name in its folder, replacing the file there only when
// asked; a file another program holds open is not replaced, and both stay.
TEST(Path, RenameOpenFileReplacesUnlessTheTargetIsHeld) {
    testkit::TempFolder folder;
    const std::wstring target = folder / L"target.txt";
    testkit::WriteTree(folder.path(), {{L"target.txt", "old"}, {L"first.tmp", "first"}, {L"second.tmp", "second"}});
    // Opens with DELETE access, which RenameOpenFile needs, and with no sharing.
    const auto open = [&](const wchar_t* name) {
        return UniqueHandle(
            CreateFileW((folder / name).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    };
    {
        const UniqueHandle first = open(L"first.tmp");
        ASSERT_TRUE(first);
        // target.txt exists, so the rename without replace fails, and the one with replace moves
        // "first" over it.
        EXPECT_FALSE(RenameOpenFile(first.get(), target, false));
        EXPECT_TRUE(RenameOpenFile(first.get(), target, true));
    }
    // This reader shares only reading, so target.txt cannot be replaced while it stays open.
    const UniqueHandle reader(
        CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    {
        const UniqueHandle second = open(L"second.tmp");
        ASSERT_TRUE(second);
        EXPECT_FALSE(RenameOpenFile(second.get(), target, true));
    }
    // first.tmp has become target.txt, and second.tmp stays with its content.
    const std::vector<testkit::FileSpec> expected = {{L"second.tmp", "second"}, {L"target.txt", "first"}};
    const std::vector<testkit::FileSpec> tree = testkit::ReadTree(folder.path());
    ASSERT_EQ(tree.size(), expected.size());
    for (size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i].path, expected[i].path);
        EXPECT_EQ(tree[i].content, expected[i].content);
    }
}

TEST(Profile, UnicodeFileAndStruct) {
    testkit::TempFolder folder;
    ProfileFile file(folder / L"user.ini");
    // A new file holds only the two byte-order-mark bytes.
    ASSERT_TRUE(file.EnsureUnicodeFile());
    EXPECT_EQ(testkit::ReadFileBytes(file.path()), std::string("\xFF\xFE", 2));
    ASSERT_TRUE(file.SetString(L"BACKUP", L"Path", L"E:\\\u7530\u4E2D"));
    EXPECT_EQ(file.GetString(L"BACKUP", L"Path", L""), L"E:\\\u7530\u4E2D");
    EXPECT_EQ(file.GetString(L"BACKUP", L"Path", L"", 3), L"E:");
    EXPECT_EQ(file.GetInt(L"BACKUP", L"Missing", 7), 7);
    EXPECT_TRUE(file.GetSwitch(L"X", L"Y", true));

    struct Record {
        int a;
        wchar_t b[5];
    } in{42, L"abcd"}, out{};
    ASSERT_TRUE(file.SetStruct(L"S", L"R", &in, sizeof in));
    ASSERT_TRUE(file.GetStruct(L"S", L"R", &out, sizeof out));
    EXPECT_EQ(out.a, 42);
    // A size two bytes short no longer matches the stored record.
    EXPECT_FALSE(file.GetStruct(L"S", L"R", &out, sizeof out - 2));
    EXPECT_FALSE(file.GetStruct(L"S", L"Missing", &out, sizeof out));
}

TEST(Threads, WorkerRunsOnceAndWaitKeepsQuit) {
    int runs = 0;
    HRESULT comState = E_FAIL;
    // The body counts its runs and records what a second CoInitialize on the worker's thread
    // reports.
    WorkerThread worker([&] {
        ++runs;
        comState = CoInitialize(nullptr);  // already initialised: S_FALSE
        if (SUCCEEDED(comState)) CoUninitialize();
        Sleep(50);
    });
    ASSERT_TRUE(worker.Start());
    // A second Start on a started worker fails.
    EXPECT_FALSE(worker.Start());
    // The quit message is posted before the wait and must still be in the queue afterwards, with
    // its exit code 3.
    PostQuitMessage(3);
    EXPECT_TRUE(worker.WaitWithMessages(INFINITE));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(comState, S_FALSE);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);

    UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The free WaitWithMessages returns false once the 20 ms time-out passes on an event that
    // nothing sets.
    EXPECT_FALSE(WaitWithMessages(never.get(), 20));
}

TEST(NamedObjects, MutexExistsAndEventState) {
    // The process id in the name keeps concurrent test processes apart; the second object with the
    // same name reports that it already existed.
    NamedMutex first(L"lmrtest-mutex-" + std::to_wstring(GetCurrentProcessId()), true);
    NamedMutex second(L"lmrtest-mutex-" + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(first.valid());
    EXPECT_FALSE(first.alreadyExisted());
    EXPECT_TRUE(second.alreadyExisted());
    NamedEvent event = NamedEvent::Create(L"lmrtest-event-" + std::to_wstring(GetCurrentProcessId()), true);
    NamedEvent opened = NamedEvent::Open(L"lmrtest-event-" + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(opened.valid());
    EXPECT_FALSE(event.IsSet());
    opened.Set();
    // Setting the event through the opened handle is seen through the created one, since both name
    // the same event.
    EXPECT_TRUE(event.IsSet());
}

TEST(FileAttributes, SeamStandsInForTheRealBit) {
    // The store hides the archive bit on reading and accepts writes without touching the file.
    struct ClearedArchive final : FileAttributeStore {
        DWORD Read(const std::wstring&, DWORD reported) override { return reported & ~FILE_ATTRIBUTE_ARCHIVE; }
        bool Write(const std::wstring&, DWORD) override { return true; }
    } store;
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / L"a.txt", "a");
    // A freshly written file has the archive bit set in its real attributes.
    EXPECT_TRUE(ReadFileAttributes(folder / L"a.txt") & FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributeStoreForTests(&store);
    EXPECT_FALSE(ListedFileAttributes(folder / L"a.txt", FILE_ATTRIBUTE_ARCHIVE) & FILE_ATTRIBUTE_ARCHIVE);
    // The store is a local, so it is uninstalled before the test ends.
    SetFileAttributeStoreForTests(nullptr);
}
