#include "platform/command_line.h"

#include "platform/text.h"

namespace platform {

static bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Splits into tokens at blanks outside double quotes; quotes stay in the token.
static std::vector<std::wstring> Tokens(std::wstring_view text) {
    std::vector<std::wstring> tokens;
    std::wstring current;
    bool quoted = false;
    for (wchar_t c : text) {
        if (c == L'"') quoted = !quoted;
        if (IsBlank(c) && !quoted) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

static std::wstring Unquote(std::wstring_view value) {
    std::wstring result;
    for (wchar_t c : value)
        if (c != L'"') result += c;
    return result;
}

// The tokens that start with "/" or "-", without their quotes. A starter that
// quotes whole arguments passes "/F:C:\My Sets\a.doz" with the quote first.
static std::vector<std::wstring> SwitchTokens(std::wstring_view text) {
    std::vector<std::wstring> switches;
    for (const std::wstring& token : Tokens(text)) {
        std::wstring bare = Unquote(token);
        if (bare.size() >= 2 && (bare[0] == L'/' || bare[0] == L'-')) switches.push_back(std::move(bare));
    }
    return switches;
}

std::vector<CommandSwitch> ParseSwitches(std::wstring_view commandLine) {
    std::vector<CommandSwitch> switches;
    for (const std::wstring& token : SwitchTokens(commandLine)) {
        const size_t colon = token.find(L':');
        if (colon == std::wstring::npos || colon == 1) continue;
        switches.push_back({token.substr(1, colon - 1), token.substr(colon + 1)});
    }
    return switches;
}

std::vector<std::wstring> ParseFlags(std::wstring_view commandLine) {
    std::vector<std::wstring> flags;
    for (const std::wstring& token : SwitchTokens(commandLine))
        if (token.find(L':') == std::wstring::npos) flags.push_back(token.substr(1));
    return flags;
}

std::optional<std::wstring> FindSwitch(std::wstring_view commandLine, std::wstring_view name) {
    for (CommandSwitch& entry : ParseSwitches(commandLine))
        if (EqualsNoCase(entry.name, name)) return std::move(entry.value);
    return std::nullopt;
}

}  // namespace platform
