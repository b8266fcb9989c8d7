// The drive-information library: the product identification of each drive's
// storage device, from the storage-property query of the volume.
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The caller's buffer holds up to 32 entries of 1032 bytes, one per letter from A. Each entry is a
// 4-byte unusable flag, a 4-byte drive type and, from byte 8, a terminated UTF-16 name of at most
// 512 characters: 8 + 512 × 2 = 1032.
constexpr size_t kEntrySize = 1032;
constexpr size_t kEntries = 32;
constexpr size_t kNameOffset = 8;
constexpr size_t kNameCapacity = 512;  // characters, terminator included

// Bytes are widened one by one as unsigned values and stop at a NUL or at the end. Leading and
// trailing spaces are then cut, and text of only spaces becomes empty.
std::wstring TrimmedAscii(const char* bytes, size_t size) {
    std::wstring text;
    for (size_t i = 0; i < size && bytes[i]; ++i) text += static_cast<unsigned char>(bytes[i]);
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// The text of a descriptor field given by its offset; empty when absent.
std::wstring DescriptorText(const std::vector<char>& data, DWORD returned, DWORD offset) {
    // Offset 0 means the field is absent, and an offset at or past the returned size lies outside
    // the data.
    if (offset == 0 || offset >= returned) return {};
    return TrimmedAscii(data.data() + offset, returned - offset);
}

// "Vendor Product" of the device behind drive `letter`; false when the
// device cannot be asked.
bool ProductName(wchar_t letter, std::wstring& name) {
    // The \\.\X: form opens the volume itself; access 0 is enough to send the query without
    // reading data.
    const wchar_t device[] = {L'\\', L'\\', L'.', L'\\', letter, L':', L'\0'};
    const HANDLE volume =
        CreateFileW(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) return false;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<char> data(4096);
    DWORD returned = 0;
    const bool asked = DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, data.data(),
                                       static_cast<DWORD>(data.size()), &returned, nullptr) &&
                       returned >= sizeof(STORAGE_DEVICE_DESCRIPTOR);
    CloseHandle(volume);
    if (!asked) return false;
    STORAGE_DEVICE_DESCRIPTOR descriptor;
    memcpy(&descriptor, data.data(), sizeof descriptor);
    const std::wstring vendor = DescriptorText(data, returned, descriptor.VendorIdOffset);
    const std::wstring product = DescriptorText(data, returned, descriptor.ProductIdOffset);
    // Either part alone when the other is empty: vendor "ABC" with an empty product gives "ABC".
    name = vendor.empty() ? product : product.empty() ? vendor : vendor + L" " + product;
    return true;
}

void FillEntry(unsigned char* entry, wchar_t letter) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    const uint32_t type = GetDriveTypeW(root);
    std::wstring name;
    // The short-circuit skips the device query when the letter has no root or an unknown type. A
    // letter is marked 1 (unusable) in those cases or when its device cannot be asked, and its
    // name then stays empty.
    const uint32_t unusable =
        (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN || !ProductName(letter, name)) ? 1 : 0;
    // Cut to 511 characters so the terminator still fits the 512-character field.
    if (name.size() >= kNameCapacity) name.resize(kNameCapacity - 1);
    memcpy(entry, &unusable, sizeof unusable);
    memcpy(entry + 4, &type, sizeof type);
    memcpy(entry + kNameOffset, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
}

}  // namespace

extern "C" __declspec(dllexport) int DSC_GetDriveInfo2(int firstLetter, int lastLetter, void* buffer) {
    // Refuses a null buffer, letters before 'A', letters past the 32nd entry and a reversed range
    // with 0; returns 1 after filling.
    if (!buffer || firstLetter < 'A' || lastLetter > 'A' + static_cast<int>(kEntries) - 1 || firstLetter > lastLetter)
        return 0;
    // Stops system error boxes, for example for drives without media, during the queries; the
    // caller's mode is restored afterwards.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    auto* entries = static_cast<unsigned char*>(buffer);
    for (int letter = firstLetter; letter <= lastLetter; ++letter)
        FillEntry(entries + static_cast<size_t>(letter - 'A') * kEntrySize, static_cast<wchar_t>(letter));
    SetErrorMode(previous);
    return 1;
}
