#include "platform/command_line.h"

#include "platform/text.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Reads from `pos` up to the next blank outside quotes, appending the text
// without its grouping quotes. With `escapes`, backslashes before a quote
// follow the standard rules: 2n backslashes and a quote give n backslashes
// and a grouping quote, 2n+1 give n backslashes and a literal quote.
void ReadUntilBlank(std::wstring_view text, size_t& pos, bool escapes, std::wstring& out) {
    bool quoted = false;
    while (pos < text.size() && (quoted || !IsBlank(text[pos]))) {
        const wchar_t c = text[pos];
        if (escapes && c == L'\\') {
            size_t count = 0;
            while (pos < text.size() && text[pos] == L'\\') ++count, ++pos;
            const bool beforeQuote = pos < text.size() && text[pos] == L'"';
            out.append(beforeQuote ? count / 2 : count, L'\\');
            if (beforeQuote && count % 2 == 1) {
                out += L'"';
                ++pos;
            }
            continue;
        }
        if (c == L'"') {
            quoted = !quoted;
        } else {
            out += c;
        }
        ++pos;
    }
}

// Where a token's value starts: after the first ":" of a switch token.
size_t ValueStart(std::wstring_view text, size_t tokenStart) {
    for (size_t pos = tokenStart; pos < text.size() && !IsBlank(text[pos]) && text[pos] != L'"'; ++pos)
        if (text[pos] == L':') return pos + 1;
    return std::wstring_view::npos;
}

std::wstring StripSurroundingQuotes(std::wstring token) {
    const size_t colon = token.find(L':');
    if (colon == std::wstring::npos) return token;
    const size_t valueLength = token.size() - colon - 1;
    if (valueLength >= 2 && token[colon + 1] == L'"' && token.back() == L'"') {
        token.pop_back();
        token.erase(colon + 1, 1);
    }
    return token;
}

// One token from `pos`, in whichever spelling it is written.
std::wstring ReadToken(std::wstring_view text, size_t& pos) {
    std::wstring token;
    if (text[pos] == L'"') {
        ReadUntilBlank(text, pos, true, token);
        return StripSurroundingQuotes(std::move(token));
    }
    const size_t value = ValueStart(text, pos);
    if (value == std::wstring_view::npos || text.substr(value, 2) != L"\\\"") {
        ReadUntilBlank(text, pos, false, token);
        return token;
    }
    token.assign(text.substr(pos, value - pos));
    pos = value;
    ReadUntilBlank(text, pos, true, token);
    return StripSurroundingQuotes(std::move(token));
}

std::vector<std::wstring> Tokens(std::wstring_view text) {
    std::vector<std::wstring> tokens;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (pos == text.size()) return tokens;
        tokens.push_back(ReadToken(text, pos));
    }
}

// The tokens that start with "/" or "-".
std::vector<std::wstring> SwitchTokens(std::wstring_view text) {
    std::vector<std::wstring> switches;
    for (std::wstring& token : Tokens(text))
        if (token.size() >= 2 && (token[0] == L'/' || token[0] == L'-')) switches.push_back(std::move(token));
    return switches;
}

}  // namespace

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
