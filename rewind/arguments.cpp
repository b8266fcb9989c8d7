/*
 * Parses the command line in two passes, first bare flags (/All, /Quiet, /Verify) and then
 * name:value switches, all compared without regard to case, and fills an Arguments. The first
 * unknown switch, empty value or bad conflict rule stops parsing and is returned with the
 * offending text. After both passes, the combinations of options are checked in a fixed order, and
 * the first rule broken becomes the error.
 */
#include "rewind/arguments.h"

#include "platform/command_line.h"
#include "platform/text.h"

namespace quickrestore {

// Table lookup without regard to case; on unknown text `rule` is left untouched and false is
// returned.
bool ParseConflictRule(std::wstring_view text, ConflictRule& rule) {
    static constexpr struct {
        std::wstring_view name;
        ConflictRule rule;
    } kRules[] = {{L"skip", ConflictRule::Skip},
                  {L"overwrite", ConflictRule::Overwrite},
                  {L"newer", ConflictRule::Newer},
                  {L"keep", ConflictRule::Keep}};
    for (const auto& entry : kRules) {
        if (platform::EqualsNoCase(text, entry.name)) {
            rule = entry.rule;
            return true;
        }
    }
    return false;
}

ParsedArguments ParseArguments(std::wstring_view commandLine) {
    ParsedArguments parsed;
    Arguments& args = parsed.arguments;
    // Records the error and returns a copy of parsed, so whatever arguments were read before the
    // failure come back as well.
    auto fail = [&parsed](ArgumentError error, std::wstring offending) {
        parsed.error = error;
        parsed.offending = std::move(offending);
        return parsed;
    };
    for (const std::wstring& flag : platform::ParseFlags(commandLine)) {
        if (platform::EqualsNoCase(flag, L"All")) {
            args.all = true;
        } else if (platform::EqualsNoCase(flag, L"Quiet")) {
            args.quiet = true;
        } else if (platform::EqualsNoCase(flag, L"Verify")) {
            args.verify = true;
        } else {
            return fail(ArgumentError::UnknownSwitch, L"/" + flag);
        }
    }
    bool conflictGiven = false;
    for (const platform::CommandSwitch& entry : platform::ParseSwitches(commandLine)) {
        const std::wstring& name = entry.name;
        const bool known = platform::EqualsNoCase(name, L"F") || platform::EqualsNoCase(name, L"To") ||
                           platform::EqualsNoCase(name, L"Only") || platform::EqualsNoCase(name, L"Conflict");
        // Unknown names are reported as "/name:" so the message shows the switch as typed with its
        // colon.
        if (!known) return fail(ArgumentError::UnknownSwitch, L"/" + name + L":");
        if (entry.value.empty()) return fail(ArgumentError::EmptyValue, L"/" + name + L":");
        if (platform::EqualsNoCase(name, L"F")) {
            args.catalogue = entry.value;
        } else if (platform::EqualsNoCase(name, L"To")) {
            args.targetFolder = entry.value;
        } else if (platform::EqualsNoCase(name, L"Only")) {
            // /Only may repeat and each value is kept; a repeated /F, /To or /Conflict keeps its
            // last value.
            args.only.push_back(entry.value);
        } else if (!ParseConflictRule(entry.value, args.conflict)) {
            return fail(ArgumentError::BadConflictRule, entry.value);
        } else {
            // Records that /Conflict was given; only the /Verify check below uses it.
            conflictGiven = true;
        }
    }
    // The order of these checks decides which error is reported, e.g. "/Verify /All /Only:x"
    // reports VerifyWithRestore rather than AllWithOnly.
    if (args.verify && (args.all || !args.only.empty() || !args.targetFolder.empty() || conflictGiven))
        return fail(ArgumentError::VerifyWithRestore, {});
    if (args.all && !args.only.empty()) return fail(ArgumentError::AllWithOnly, {});
    if (args.Windowless() && args.catalogue.empty()) return fail(ArgumentError::MissingCatalogue, {});
    if (args.quiet && !args.Windowless()) return fail(ArgumentError::QuietWithWindow, {});
    return parsed;
}

}  // namespace quickrestore
