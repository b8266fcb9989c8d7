/*
 * Keeps a numbered marker file open with no sharing in a destination folder, and later either
 * deletes it or moves it over a target file; path_ holds a created marker's name until it is
 * removed or moved.
 */
#include "engine/destination_marker.h"

#include "platform/path.h"

namespace engine {

namespace {

constexpr wchar_t kMarkerStem[] = L"~VelTFR";
constexpr wchar_t kMarkerExtension[] = L"~$VelmoraBackupTFR$";

HRESULT LastError() {
    return HRESULT_FROM_WIN32(GetLastError());
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

DestinationMarker::~DestinationMarker() {
    if (open()) (void)Delete();
}

HRESULT DestinationMarker::Create(const std::wstring& folder) {
    const std::wstring stem = platform::JoinPath(folder, kMarkerStem);
    std::wstring path = stem + L"." + kMarkerExtension;
    // Another run's marker (open or left behind) keeps its name: the next free
    // numbered name is used.
    for (int n = 0; Exists(path); ++n) path = stem + std::to_wstring(n) + L"." + kMarkerExtension;
    // The handle is inheritable, so child processes started while the marker is open can hold it
    // too.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    file_.reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, &inheritable, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr));
    if (!file_) return LastError();
    path_ = path;
    return S_OK;
}

HRESULT DestinationMarker::Delete() {
    // The handle is closed first because the marker was opened with no sharing.
    file_.reset();
    if (path_.empty()) return S_OK;
    const HRESULT result = DeleteFileW(path_.c_str()) ? S_OK : LastError();
    // path_ is cleared even when the deletion fails, so a second call returns S_OK.
    path_.clear();
    return result;
}

HRESULT DestinationMarker::ReplaceTarget(const std::wstring& target) {
    file_.reset();
    if (!DeleteFileW(target.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
    const HRESULT result = MoveFileW(path_.c_str(), target.c_str()) ? S_OK : LastError();
    if (SUCCEEDED(result)) path_.clear();
    return result;
}

}  // namespace engine
