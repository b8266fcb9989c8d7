/*
 * Exercises the schedule library's backup run end to end in a temporary profile. Each test saves a
 * project into the schedule file and runs it through RunScheduledProject or PerformScheduledBackup
 * with hand-made callbacks. It then checks the set folder, the catalogue, the report written for
 * each entry and the entry's recorded result. The fixture initialises COM, takes the program
 * folder's configuration and saves filter lists before each test, and resets the attribute store
 * and COM after it. Callback probes are plain structs passed as the context pointer; each static
 * callback casts it back.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <map>
#include <set>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "platform/file_attributes.h"
#include "platform/guid.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "platform/text.h"
#include "schedule/run/run_record.h"
#include "schedule/run/scheduled_run.h"
#include "schedule/schedule_file.h"
#include "schedule/scheduled_project.h"
#include "schedulelib/scheduled_backup.h"
#include "selection/category.h"
#include "selection/category_file.h"
#include "selection/filters.h"
#include "tests/support/testkit.h"

using namespace schedulelib;

namespace {

struct SavedProject {
    std::wstring file;
    std::wstring nodeId;
    std::wstring projectId;
    std::wstring stopId;
};

// The built program folder (texts, restore media) with this test's profile.
class ScheduledBackupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        config::SetConfiguration(config::ResolveConfiguration(
            testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName)));
        // These filters are why the tree project keeps the .jpg files and leaves b.txt out.
        ASSERT_TRUE(selection::SaveFilterLists({1, {L"Pictures(*.jpg)"}, {L"Text(*.txt)"}}));
    }
    void TearDown() override {
        // Resets the attribute store a test may have installed, so one test's archive bits do not
        // reach the next.
        platform::SetFileAttributeStoreForTests(nullptr);
        CoUninitialize();
    }

    project::ProjectRecord Record(const std::wstring& name, int32_t backupType = project::kFullBackup) const {
        project::ProjectRecord record;
        record.projectId = *platform::NewGuid();
        record.projectName = name;
        record.destPath = dest_;
        record.backupType = backupType;
        record.comment = L"first line\r\nsecond";
        return record;
    }

    // The entry just saved: the last one of the schedule file.
    static SavedProject LastSaved() {
        schedule::ScheduleFile file;
        EXPECT_TRUE(file.Load());
        // Requires at least one entry; the save just made is taken to be the last one.
        const schedule::ScheduleNode node = file.Enumerate().back();
        project::ProjectRecord record;
        EXPECT_TRUE(project::ProjectDocumentReader::Read(node.projectFile, record));
        // The id text names the project's running event and the stop id text its stop event, as
        // the tests below open them.
        return {node.projectFile, node.nodeId, record.projectIdText, record.stopIdText};
    }

    SavedProject SaveTree(const project::ContentTree& selection, const std::wstring& name) {
        EXPECT_EQ(schedule::ProjectSaveResult::Saved, schedule::SaveTreeProject(Record(name), selection, {}));
        return LastSaved();
    }

    // A quick-set project of the photos on `disk` ("E:\\").
    SavedProject SaveCategory(const std::wstring& name, int32_t backupType, const std::wstring& disk) {
        selection::TypeNode photos = selection::MakeDescriptionNode(L"Photos", true);
        photos.children.push_back(selection::MakeExtensionNode(L"JPG"));
        selection::CategorySet set;
        set.categories.push_back({selection::MakeDescriptionNode(L"Pictures", true)});
        set.categories[0].category.children.push_back(photos);
        // Lists every drive from C to Z and selects only the one whose letter starts `disk`; for
        // example "E:\\" selects E alone.
        for (wchar_t letter = L'C'; letter <= L'Z'; ++letter)
            set.diskList.push_back({letter == disk[0], std::wstring(1, letter) + L":\\"});
        const std::wstring categoryFile = root_ / L"MyCategories.xml";
        EXPECT_TRUE(selection::SaveCategorySetTo(categoryFile, set));
        EXPECT_EQ(
            schedule::ProjectSaveResult::Saved,
            schedule::SaveCategoryProject(Record(name, backupType), categoryFile, project::kQuickCategoryProject, {}));
        return LastSaved();
    }

    static schedule::ScheduleNode Entry(const std::wstring& nodeId) {
        schedule::ScheduleFile file;
        EXPECT_TRUE(file.Load());
        // An id that is not found gives a cleared node instead of no value.
        return file.GetById(nodeId).value_or(schedule::ClearedScheduleNode());
    }

    static std::wstring ReportOf(const std::wstring& nodeId) {
        const std::string bytes = testkit::ReadFileBytes(schedule::RunReportPath(nodeId));
        // The first two bytes are skipped before the rest is read as UTF-16; for example a 10-byte
        // file gives 4 characters, and a file under 2 bytes reads as empty.
        return bytes.size() < 2 ? L""
                                : std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                                               (bytes.size() - 2) / sizeof(wchar_t));
    }

    bool Saved(const std::wstring& setFolder, const std::wstring& source) const {
        return platform::FileExists(engine::SetFileOf(setFolder, source));
    }

    testkit::TempFolder root_;
    // Declared after root_, so the folders are built from an already made temporary folder.
    const std::wstring source_ = root_ / L"src";
    const std::wstring dest_ = root_ / L"dest";
};

// Progress that notes whether the project's running event was signalled.
struct RunningProbe {
    std::wstring runningName;
    bool sawRunning = false;
    std::vector<int> statusStates;
    // Records each state in call order, so a test can check the whole sequence.
    static int Status(int state, const wchar_t*, intptr_t, intptr_t, intptr_t, intptr_t, void* context) {
        static_cast<RunningProbe*>(context)->statusStates.push_back(state);
        return 1;
    }
    static int Progress(const wchar_t*, int, void* context) {
        auto& probe = *static_cast<RunningProbe*>(context);
        // The event is opened by name on every progress call, so it sees whether RunningSignal has
        // it set while the backup runs.
        const platform::NamedEvent running = platform::NamedEvent::Open(probe.runningName);
        probe.sawRunning = probe.sawRunning || (running.valid() && running.IsSet());
        return 1;
    }
};

TEST_F(ScheduledBackupTest, TreeProjectMakesItsSetCatalogueReportAndRecordsEachRun) {
    testkit::WriteTree(source_, {{L"all\\a.jpg", "a"},
                                 {L"all\\b.txt", "b"},
                                 {L"all\\sub\\c.JPG", "c"},
                                 {L"all\\old set\\VelBackupedFlag", ""},
                                 {L"all\\old set\\d.jpg", "d"},
                                 {L"picked\\keep.jpg", "k"},
                                 {L"picked\\other.jpg", "o"},
                                 {L"loose.jpg", "l"}});
    // Only keep.jpg and gone.jpg are listed; gone.jpg is never written, so it becomes a failure,
    // and other.jpg is left out as unlisted.
    project::ContentFolder picked{
        source_ + L"\\picked", project::ContentState::Partial, {}, {L"keep.jpg", L"gone.jpg"}};
    picked.folders.push_back({source_ + L"\\picked\\vanished", project::ContentState::Whole});
    // The folder exists only while the project is saved, so the run meets a listed folder that has
    // since gone.
    CreateDirectoryW((source_ + L"\\picked\\vanished").c_str(), nullptr);
    project::ContentFolder top{source_, project::ContentState::Partial, {}, {}};
    top.folders = {{source_ + L"\\all", project::ContentState::Whole}, picked};
    const SavedProject project = SaveTree(project::ContentTreeFromDriveRoot(top), L"Holiday");
    RemoveDirectoryW((source_ + L"\\picked\\vanished").c_str());  // gone after the project was saved

    // Two runs into one destination: the second set is named Holiday0 because Holiday already
    // exists.
    for (const wchar_t* setName : {L"Holiday", L"Holiday0"}) {
        SCOPED_TRACE(setName);
        // The running name is the project id, the name the run gives its event because the command
        // line carries the id.
        RunningProbe probe{project.projectId};
        schedule::RunCallbacks callbacks;
        callbacks.progress = &RunningProbe::Progress;
        callbacks.status = &RunningProbe::Status;
        callbacks.context = &probe;
        const int32_t result =
            RunScheduledProject(schedule::ScheduleCommandLine({project.file, project.projectId, dest_}), callbacks);

        // One listed file is gone and one listed folder vanished: saved, with failures.
        EXPECT_EQ(schedule::kRunCompletedWithFailures, result);
        EXPECT_EQ(result, callbacks.result);
        const std::wstring setFolder = platform::JoinPath(dest_, setName);
        EXPECT_TRUE(Saved(setFolder, source_ + L"\\all\\a.jpg"));
        EXPECT_TRUE(Saved(setFolder, source_ + L"\\all\\sub\\c.JPG"));
        EXPECT_TRUE(Saved(setFolder, source_ + L"\\picked\\keep.jpg"));
        EXPECT_FALSE(Saved(setFolder, source_ + L"\\all\\b.txt"));           // filtered
        EXPECT_FALSE(Saved(setFolder, source_ + L"\\all\\old set\\d.jpg"));  // an earlier backup set
        EXPECT_FALSE(Saved(setFolder, source_ + L"\\picked\\other.jpg"));    // not listed
        EXPECT_FALSE(Saved(setFolder, source_ + L"\\loose.jpg"));
        EXPECT_TRUE(platform::FileExists(platform::JoinPath(setFolder, engine::kSetMarkerName)));

        EXPECT_TRUE(probe.sawRunning);
        EXPECT_EQ((std::vector<int>{0, 1, 2}), probe.statusStates);
        // After the run, RunningSignal's destructor has reset the event.
        EXPECT_FALSE(platform::NamedEvent::Open(project.projectId).IsSet());
        const std::vector<engine::BackupSetRecord> listed = engine::ListLocalCatalogues();
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const engine::BackupSetRecord& set) {
            // Three files, a.jpg, c.JPG and keep.jpg, the same three checked above; c.JPG shows
            // the *.jpg filter ignores case.
            return platform::EqualsNoCase(set.saveTo, setFolder) && set.totalFileNum == 3 &&
                   set.backupProject == project::kTreeProject;
        }));
        const std::wstring report = ReportOf(project.nodeId);
        EXPECT_NE(std::wstring::npos, report.find(source_ + L"\\picked\\gone.jpg"));
        EXPECT_NE(std::wstring::npos, report.find(source_ + L"\\picked\\vanished"));
        // Text 142 is the failed word, which ResultWord gives to a run completed with failures.
        EXPECT_NE(std::wstring::npos, report.find(config::LoadPackageString(142)));
        const schedule::ScheduleNode entry = Entry(project.nodeId);
        EXPECT_EQ(schedule::kRunCompletedWithFailures, entry.lastResult);
        EXPECT_NE(0, entry.lastRunTime.wYear);
    }
}

// Archive bits as a test sets them (Wine never clears them).
class ArchiveBits : public platform::FileAttributeStore {
public:
    DWORD Read(const std::wstring& path, DWORD) override {
        // The real attributes with the archive bit replaced: set unless a Write cleared it; paths
        // are compared in upper case.
        const DWORD real = GetFileAttributesW(path.c_str()) & ~FILE_ATTRIBUTE_ARCHIVE;
        return clear.count(platform::ToUpper(path)) ? real : real | FILE_ATTRIBUTE_ARCHIVE;
    }
    bool Write(const std::wstring& path, DWORD attributes) override {
        // Only clearing is recorded; a write that sets the bit does not take a path out of
        // `clear`.
        if (!(attributes & FILE_ATTRIBUTE_ARCHIVE)) clear.insert(platform::ToUpper(path));
        return true;
    }
    std::set<std::wstring> clear;
};

TEST_F(ScheduledBackupTest, IncrementalCategoryProjectSavesChangedFilesWithItsOwnCategoryFile) {
    const std::wstring disk = testkit::CleanTestDrive(L'E');
    testkit::WriteTree(disk, {{L"new.jpg", "n"}, {L"saved.jpg", "s"}, {L"note.txt", "t"}});
    ArchiveBits bits;
    // saved.jpg starts with its archive bit clear, so the incremental run counts it as already
    // backed up.
    bits.clear.insert(platform::ToUpper(disk + L"saved.jpg"));
    platform::SetFileAttributeStoreForTests(&bits);
    const SavedProject project = SaveCategory(L"Photos", project::kIncrementalBackup, disk);

    schedule::RunCallbacks callbacks;
    EXPECT_EQ(schedule::kRunCompleted,
              RunScheduledProject(schedule::ScheduleCommandLine({project.file, project.projectId, dest_}), callbacks));
    const std::wstring setFolder = dest_ + L"\\Photos";
    EXPECT_TRUE(Saved(setFolder, disk + L"new.jpg"));
    EXPECT_FALSE(Saved(setFolder, disk + L"saved.jpg"));
    // note.txt has no extension the Photos category lists.
    EXPECT_FALSE(Saved(setFolder, disk + L"note.txt"));
    // The set keeps its own copy of the project's category file.
    EXPECT_TRUE(platform::FileExists(platform::JoinPath(setFolder, engine::kSetCategoryFileName)));
    EXPECT_TRUE(bits.clear.count(platform::ToUpper(disk + L"new.jpg")));  // now backed up
    // Text 140 is the successful word.
    EXPECT_NE(std::wstring::npos, ReportOf(project.nodeId).find(config::LoadPackageString(140)));
    EXPECT_EQ(schedule::kRunCompleted, Entry(project.nodeId).lastResult);
}

// The scheduled-run mode's callbacks; the project's stop event is set as soon
// as the first file is saved, as the history page's stop button would.
struct StopAfterFirstFile {
    schedule::ScheduledRunContext scheduled;
    // The mode's own callbacks, whose progress checks the stop event in `scheduled`; their context
    // is `scheduled`, not this struct.
    schedule::RunCallbacks modeCallbacks = schedule::ScheduledRunCallbacks(scheduled, nullptr);
    HANDLE stop = nullptr;
    bool stopSet = false;
    int answerAfterStop = -1;
    std::wstring fileAtStop;

    static int Progress(const wchar_t* text, int value, void* context) {
        auto& self = *static_cast<StopAfterFirstFile*>(context);
        // Only the copy can report a value above 0, since the walk reports 0, so the stop is set
        // while the first file is being saved.
        if (value > 0 && !self.stopSet) {
            SetEvent(self.stop);
            self.stopSet = true;
            self.fileAtStop = text ? text : L"";
            // The mode's progress is asked right after the event is set; the test expects 0,
            // showing it notices the stop on that same call.
            self.answerAfterStop = self.modeCallbacks.progress(text, value, &self.scheduled);
            return self.answerAfterStop;
        }
        return self.modeCallbacks.progress(text, value, &self.scheduled);
    }
};

TEST_F(ScheduledBackupTest, SettingTheStopEventDuringTheRunEndsItWithoutAPartialSet) {
    testkit::WriteTree(source_, {{L"1.jpg", "1"}, {L"2.jpg", "2"}, {L"3.jpg", "3"}});
    const SavedProject project =
        SaveTree(project::ContentTreeFromDriveRoot({source_, project::ContentState::Whole}), L"Stopped");
    platform::NamedEvent stop = platform::NamedEvent::Create(project.stopId, true);
    StopAfterFirstFile probe;
    probe.stop = stop.handle();
    // One handle serves both the probe, which sets it, and the mode's context, which reads it.
    probe.scheduled.stopEvent = stop.handle();
    // Starts from the mode's callbacks, so their message, status and wait remain, with only
    // progress and context replaced.
    schedule::RunCallbacks callbacks = probe.modeCallbacks;
    callbacks.progress = &StopAfterFirstFile::Progress;
    callbacks.context = &probe;

    EXPECT_EQ(schedule::kRunNotCompleted,
              RunScheduledProject(schedule::ScheduleCommandLine({project.file, project.projectId, dest_}), callbacks));
    EXPECT_TRUE(probe.stopSet);
    EXPECT_EQ(0, probe.answerAfterStop);
    EXPECT_TRUE(platform::StartsWithNoCase(probe.fileAtStop, source_)) << probe.fileAtStop;  // while copying
    EXPECT_FALSE(platform::FolderExists(dest_ + L"\\Stopped"));
    EXPECT_NE(std::wstring::npos, ReportOf(project.nodeId).find(config::LoadPackageString(743)));
    EXPECT_EQ(schedule::kRunNotCompleted, Entry(project.nodeId).lastResult);
}

// Answers the questions from a list and notes them.
struct Questions {
    std::vector<int> answers;
    std::vector<int> asked;
    static int Ask(int number, UINT, void* context) {
        auto& self = *static_cast<Questions*>(context);
        self.asked.push_back(number);
        // Answers are given in the order asked; past the list every question gets IDCANCEL.
        const size_t index = self.asked.size() - 1;
        return index < self.answers.size() ? self.answers[index] : IDCANCEL;
    }
};

TEST_F(ScheduledBackupTest, RunsThatCannotBeMadeEndNotCompletedAndSayWhy) {
    testkit::WriteTree(source_, {{L"1.jpg", "1"}});
    testkit::WriteFileBytes(root_ / L"not a project.xml", "<broken");
    testkit::WriteFileBytes(root_ / L"a file", "x");
    const SavedProject project =
        SaveTree(project::ContentTreeFromDriveRoot({source_, project::ContentState::Whole}), L"Blocked");
    struct Case {
        std::wstring projectFile;
        std::wstring destination;
        std::vector<int> answers;
        RunProblem problem;
        std::vector<int> asked;
        int reasonText;
    };
    const Case cases[] = {
        {root_ / L"not a project.xml", dest_, {}, RunProblem::ProjectUnreadable, {}, 740},
        {project.file, root_ / L"a file\\sets", {IDOK}, RunProblem::DestinationUnavailable, {120}, 43},
        {project.file,
         root_ / L"a file\\sets",
         {IDRETRY, IDCANCEL},
         RunProblem::DestinationUnavailable,
         {120, 120},
         43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projectFile + L" → " + c.destination);
        Questions questions{c.answers, {}};
        schedule::RunCallbacks callbacks;
        callbacks.message = &Questions::Ask;
        callbacks.context = &questions;
        // Called directly, so these cases write no report file and change no entry.
        const RunOutcome outcome = PerformScheduledBackup({c.projectFile, project.projectId, c.destination}, callbacks);
        EXPECT_EQ(schedule::kRunNotCompleted, outcome.result);
        EXPECT_EQ(c.problem, outcome.problem);
        EXPECT_EQ(c.asked, questions.asked);
        EXPECT_NE(std::wstring::npos, RunReportText(outcome).find(config::LoadPackageString(c.reasonText)));
    }
}

}  // namespace
