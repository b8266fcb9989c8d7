/*
 * Stores a CategorySet as an XML document with a Backup root. The root holds one Category element
 * per category, each with FileType children, followed by Option elements for the exclude flags,
 * the small-file threshold and the drive ticks. ResolveCategoryFile picks the per-language file in
 * the user data folder, seeding it from the program folder's predefined copy when it is absent;
 * loading and saving both go through it. Loading always replaces the categories, but other fields
 * change only when their Option is present, and drive ticks land only on diskList entries the
 * caller already filled. Saving rebuilds the whole document and writes it with one Save call.
 */
#include "selection/category_file.h"

#include <windows.h>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/path.h"
#include "platform/xml/xml_file.h"

namespace selection {

namespace xml = platform::xml;

namespace {

constexpr wchar_t kOptionProgramFolder[] = L"Program Folder";
constexpr wchar_t kOptionWindowsFolder[] = L"Windows Folder";
constexpr wchar_t kOptionLibraryFolder[] = L"Library Folder";
constexpr wchar_t kOptionExcludeSmall[] = L"Exclude Small";
constexpr wchar_t kOptionSelectedDisk[] = L"Selected Disk";
constexpr size_t kMaskBits = 32;

int32_t IntAttribute(const xmlNode* node, const char* name, int32_t fallback) {
    const auto text = xml::Attribute(node, name);
    // An absent attribute yields fallback; a present one goes through xml::LeadingNumber and is
    // narrowed to 32 bits.
    return text ? static_cast<int32_t>(xml::LeadingNumber(*text)) : fallback;
}

const wchar_t* Flag(int32_t value) {
    return value ? L"1" : L"0";
}

// The first element called `name`, depth first from `node` (itself included).
xmlNode* FindFirstElement(xmlNode* node, const char* name) {
    for (; node; node = node->next) {
        if (xml::IsElement(node, name)) return node;
        if (xmlNode* found = FindFirstElement(node->children, name)) return found;
    }
    return nullptr;
}

bool HasElementChild(const xmlNode* node) {
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return true;
    return false;
}

CategoryTree ReadCategory(const xmlNode* element) {
    CategoryTree tree{MakeDescriptionNode(xml::Attribute(element, "Name").value_or(L"TOP"), true,
                                          IntAttribute(element, "Customized", 1))};
    tree.category.selected = IntAttribute(element, "Selected", 1);
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const auto description = xml::Attribute(child, "Description");
        // A child without a Description is dropped. A FileType without an Extension attribute
        // becomes a type with no extensions.
        if (!description) continue;
        TypeNode fileType = MakeDescriptionNode(*description, true);
        fileType.selected = IntAttribute(child, "Selected", 1);
        if (const auto extensions = xml::Attribute(child, "Extension")) ParseExtensionList(*extensions, fileType);
        tree.category.children.push_back(std::move(fileType));
    }
    return tree;
}

const xmlNode* FindOption(const xmlNode* root, std::wstring_view name) {
    for (const xmlNode* child = root->children; child; child = child->next)
        if (xml::IsElement(child, "Option") && xml::Attribute(child, "Name") == name) return child;
    return nullptr;
}

void ReadFlagOption(const xmlNode* root, std::wstring_view name, int32_t& field) {
    if (const xmlNode* option = FindOption(root, name)) field = IntAttribute(option, "Selected", field);
}

void ReadOptions(const xmlNode* root, CategorySet& set) {
    ReadFlagOption(root, kOptionProgramFolder, set.excludeProgramFolder);
    ReadFlagOption(root, kOptionWindowsFolder, set.excludeWindowsFolder);
    ReadFlagOption(root, kOptionLibraryFolder, set.excludeLibraryFolder);
    if (const xmlNode* option = FindOption(root, kOptionExcludeSmall)) {
        set.excludeSmallFiles = IntAttribute(option, "Selected", set.excludeSmallFiles);
        set.smallFileSizeKB = IntAttribute(option, "Customized", set.smallFileSizeKB);
    }
    if (const xmlNode* option = FindOption(root, kOptionSelectedDisk)) {
        if (const auto text = xml::Attribute(option, "Customized")) {
            // Bit i ticks diskList[i]. With mask 5 and three drives, drives 0 and 2 are ticked and
            // drive 1 is not. Entries beyond the list or beyond bit 31 are left alone.
            const auto mask = static_cast<uint32_t>(xml::LeadingNumber(*text));
            for (size_t i = 0; i < set.diskList.size() && i < kMaskBits; ++i)
                set.diskList[i].selected = (mask >> i) & 1u;
        }
    }
}

uint32_t DiskMask(const CategorySet& set) {
    uint32_t mask = 0;
    for (size_t i = 0; i < set.diskList.size() && i < kMaskBits; ++i)
        if (set.diskList[i].selected) mask |= 1u << i;
    return mask;
}

bool WriteCategory(xml::Writer& writer, const TypeNode& category) {
    bool ok = writer.StartElement("Category") && writer.WriteAttribute("Name", category.text) &&
              writer.WriteAttribute("Selected", Flag(category.selected)) &&
              writer.WriteAttribute("Customized", Flag(category.customized));
    for (const TypeNode& fileType : category.children) {
        // Extension nodes placed directly under a category are not written, so they do not survive
        // a save and reload.
        if (fileType.kind != NodeKind::Description) continue;
        ok = ok && writer.StartElement("FileType") && writer.WriteAttribute("Description", fileType.text) &&
             writer.WriteAttribute("Extension", FormatExtensionList(fileType)) &&
             writer.WriteAttribute("Selected", Flag(fileType.selected)) && writer.EndElement();
    }
    // After the first failure, the && chain writes nothing more and the result stays false.
    return ok && writer.EndElement();
}

bool WriteOption(xml::Writer& writer, const wchar_t* name, const wchar_t* selected, const std::wstring* customized) {
    return writer.StartElement("Option") && writer.WriteAttribute("Name", name) &&
           (!selected || writer.WriteAttribute("Selected", selected)) &&
           (!customized || writer.WriteAttribute("Customized", *customized)) && writer.EndElement();
}

bool WriteOptions(xml::Writer& writer, const CategorySet& set) {
    const std::wstring threshold = std::to_wstring(set.smallFileSizeKB);
    const std::wstring mask = std::to_wstring(static_cast<int32_t>(DiskMask(set)));
    return WriteOption(writer, kOptionProgramFolder, Flag(set.excludeProgramFolder), nullptr) &&
           WriteOption(writer, kOptionWindowsFolder, Flag(set.excludeWindowsFolder), nullptr) &&
           WriteOption(writer, kOptionLibraryFolder, Flag(set.excludeLibraryFolder), nullptr) &&
           WriteOption(writer, kOptionExcludeSmall, Flag(set.excludeSmallFiles), &threshold) &&
           WriteOption(writer, kOptionSelectedDisk, nullptr, &mask);
}

}  // namespace

std::wstring CategoryFileName(SetIndex index, std::wstring_view language) {
    // Quick with an empty language gives "MyCategories.xml"; Personal with language X gives
    // "MyPersonalCategories_X.xml".
    std::wstring name = index == SetIndex::Quick ? L"MyCategories" : L"MyPersonalCategories";
    if (!language.empty()) name += L"_" + std::wstring(language);
    return name + L".xml";
}

std::wstring CategoryFileLanguage() {
    constexpr int kLanguageString = 304;
    return config::LoadPackageString(kLanguageString).substr(0, MAX_PATH);
}

// Copies the predefined file into place whole or not at all: a copy cut short
// would never be seeded again. Fails harmlessly when the file appeared meanwhile.
static void SeedCategoryFile(const std::wstring& seed, const std::wstring& path) {
    const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    if (CopyFileW(seed.c_str(), temp.c_str(), FALSE) && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH))
        return;
    // CopyFileW carries over the seed's attributes, so a read-only temp copy is made normal before
    // it is deleted.
    SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(temp.c_str());
}

std::wstring ResolveCategoryFile(SetIndex index) {
    const std::wstring path =
        platform::JoinPath(config::Config().userDataFolder, CategoryFileName(index, CategoryFileLanguage()));
    // Seeding runs only when the target is missing, so an existing user file is never replaced.
    if (!platform::FileExists(path)) {
        SeedCategoryFile(platform::JoinPath(config::Config().programFolder,
                                            index == SetIndex::Quick ? kPredefinedQuickFile : kPredefinedPersonalFile),
                         path);
    }
    // Runs on every call, seeded or not, leaving only the archive attribute and so clearing any
    // read-only bit.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    return path;
}

bool LoadCategorySetFrom(const std::wstring& path, CategorySet& set) {
    const xml::Document doc = xml::ParseFile(path);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // A parse failure returns false before anything in set is changed.
    if (!root) return false;
    set.categories.clear();
    // Only the first Category found depth first and its later siblings are read. Siblings that are
    // not Category elements, or that have no element children, are skipped.
    for (xmlNode* node = FindFirstElement(const_cast<xmlNode*>(root), "Category"); node; node = node->next)
        if (xml::IsElement(node, "Category") && HasElementChild(node)) set.categories.push_back(ReadCategory(node));
    // Options are read after the categories and only update fields. diskList never changes length,
    // so it must be filled before loading.
    ReadOptions(root, set);
    return true;
}

bool LoadCategorySet(CategorySet& set, SetIndex index) {
    return LoadCategorySetFrom(ResolveCategoryFile(index), set);
}

bool SaveCategorySetTo(const std::wstring& path, const CategorySet& set) {
    xml::Writer writer;
    bool ok = writer.StartElement("Backup");
    for (const CategoryTree& tree : set.categories) ok = ok && WriteCategory(writer, tree.category);
    ok = ok && WriteOptions(writer, set) && writer.EndElement();
    return ok && writer.Save(path);
}

bool SaveCategorySet(const CategorySet& set, SetIndex index) {
    return SaveCategorySetTo(ResolveCategoryFile(index), set);
}

int IsCategoryCustomized(std::wstring_view name, const std::wstring& path) {
    const xml::Document doc = xml::ParseFile(path.empty() ? ResolveCategoryFile(SetIndex::Quick) : path);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // A failed parse gives a null root, for which FindFirstElement returns null, so the result is
    // 0. Otherwise the first Category whose Name matches exactly decides.
    for (xmlNode* node = FindFirstElement(root, "Category"); node; node = node->next)
        if (xml::IsElement(node, "Category") && xml::Attribute(node, "Name") == name)
            return IntAttribute(node, "Customized", 0);
    return 0;
}

bool SaveCategorySets(const CategorySet& quick, const CategorySet& personal) {
    // Both saves run before the results are combined, so a failed quick save does not skip the
    // personal one.
    const bool quickSaved = SaveCategorySet(quick, SetIndex::Quick);
    const bool personalSaved = SaveCategorySet(personal, SetIndex::Personal);
    return quickSaved && personalSaved;
}

}  // namespace selection
