/*
 * Runs the windowless mode. It first rejects argument errors, then opens the catalogue and either
 * verifies the set or lists it, narrows the listing to the chosen paths and restores them. Every
 * line goes through Printer, and each early failure prints one line and returns kExitUnusable.
 */
#include "rewind/app/command_mode.h"

#include "engine/verify.h"
#include "platform/full_path.h"
#include "platform/text.h"
#include "rewind/app/console.h"
#include "rewind/app/texts.h"
#include "rewind/opened_set.h"
#include "rewind/res/rewind_strings.h"
#include "rewind/set_contents.h"

namespace quickrestore {

namespace {

// Holds the quiet flag so that every output path goes through one check. Unusable prints and then
// yields kExitUnusable, so a failure is reported and returned in a single statement.
class Printer {
public:
    explicit Printer(bool quiet) : quiet_(quiet) {}
    void Line(const std::wstring& line) const {
        if (!quiet_) WriteLine(line);
    }
    int Unusable(const std::wstring& line) const {
        Line(line);
        return kExitUnusable;
    }

private:
    bool quiet_;
};

// With args.all the whole listing is kept. Otherwise a path stays when it lies under any prefix in
// args.only, so an empty only list keeps nothing.
SetContents Chosen(const SetContents& contents, const Arguments& args) {
    if (args.all) return contents;
    return SelectContents(contents, [&args](const std::wstring& path) {
        for (const std::wstring& prefix : args.only)
            if (IsUnderPrefix(path, prefix)) return true;
        return false;
    });
}

// Reads the set again against its manifest and prints each file that is not
// as it was saved.
int Verify(const OpenedSet& set, const Printer& print) {
    engine::VerifyProgress progress;
    const engine::VerifyResult result = engine::VerifySet(set.folder, progress);
    if (result.outcome == engine::VerifyOutcome::NotVerifiable) {
        print.Line(Text(IDS_CLI_NOT_VERIFIABLE));
        return kExitNotVerifiable;
    }
    for (const engine::VerifyFinding& finding : result.findings)
        print.Line(Format(IDS_CLI_VERIFY_PROBLEM, {finding.path, DescribeFinding(finding)}));
    using engine::VerifyProblem;
    // Size changes and content changes are reported together as one changed count.
    const size_t changed = result.Count(VerifyProblem::SizeChanged) + result.Count(VerifyProblem::ContentChanged);
    print.Line(Format(IDS_CLI_VERIFY_SUMMARY,
                      {std::to_wstring(result.filesChecked), std::to_wstring(result.filesInSet),
                       std::to_wstring(result.filesChecked - result.findings.size()),
                       std::to_wstring(result.Count(VerifyProblem::Missing)), std::to_wstring(changed),
                       std::to_wstring(result.Count(VerifyProblem::Unreadable))}));
    return result.outcome == engine::VerifyOutcome::Good ? kExitAllGood : kExitSomeNotGood;
}

}  // namespace

int RunCommandMode(const ParsedArguments& parsed) {
    const Arguments& args = parsed.arguments;
    const Printer print(args.quiet);
    // Argument errors are reported, with the usage text, before any set is opened.
    if (parsed.error != ArgumentError::None)
        return print.Unusable(DescribeArgumentError(parsed) + L"\r\n\r\n" + Text(IDS_CLI_USAGE));

    OpenedSet set;
    if (OpenSet(args.catalogue, set) != OpenProblem::None)
        return print.Unusable(Format(IDS_CANNOT_OPEN, {args.catalogue}));
    // Verification works on the opened folder alone and ends the run; no listing or restore
    // follows it.
    if (args.verify) return Verify(set, print);
    SetContents contents;
    if (!ListSetContents(set.folder, contents)) return print.Unusable(Format(IDS_CANNOT_LIST, {set.folder}));
    const SetContents chosen = Chosen(contents, args);
    // Only a selection that matches neither files nor refused entries stops here. With all set, an
    // empty set still goes on to RestoreFiles.
    if (!args.all && chosen.files.empty() && chosen.refused.empty())
        return print.Unusable(Text(IDS_CLI_NOTHING_MATCHES));

    RestoreOptions options{args.targetFolder, args.conflict};
    if (!options.targetFolder.empty()) {
        // The target is made a full path first, so the comparison with set.folder sees the same
        // form; a target inside the set is refused.
        options.targetFolder = platform::FullPathOf(options.targetFolder);
        if (IsUnderPrefix(options.targetFolder, set.folder))
            return print.Unusable(Format(IDS_TARGET_IN_SET, {options.targetFolder}));
    }

    RestoreProgress progress;
    const RestoreReport report = RestoreFiles(chosen, options, progress);
    size_t notRestored = 0;
    for (const FileResult& file : report.files) {
        if (file.check == DataCheck::Differs) print.Line(Format(IDS_CLI_DIFFERS, {file.originalPath}));
        // Files skipped because they already exist count as handled, not as failures. A Differs
        // check is printed even for a file that was restored.
        if (file.status == FileStatus::Restored || file.status == FileStatus::RestoredAsCopy ||
            file.status == FileStatus::SkippedExisting)
            continue;
        ++notRestored;
        print.Line(Format(IDS_CLI_NOT_RESTORED, {file.originalPath, DescribeResult(file)}));
    }
    const size_t restored = report.Count(FileStatus::Restored) + report.Count(FileStatus::RestoredAsCopy);
    print.Line(
        Format(IDS_CLI_SUMMARY, {std::to_wstring(restored), std::to_wstring(report.Count(FileStatus::SkippedExisting)),
                                 std::to_wstring(notRestored)}));
    if (const std::wstring checked = DescribeCheck(report); !checked.empty()) print.Line(checked);
    return report.Complete() ? kExitAllRestored : kExitSomeNotRestored;
}

}  // namespace quickrestore
