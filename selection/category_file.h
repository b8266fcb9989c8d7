#pragma once
// The category files: "MyCategories" (quick set) and "MyPersonalCategories"
// (personal set) in the per-user data folder, seeded from the predefined files
// of the program folder, stored as UTF-16 XML.
#include <string>
#include <string_view>

#include "selection/category.h"

namespace selection {

inline constexpr wchar_t kPredefinedQuickFile[] = L"PredefinedCategoriesQ.xml";
inline constexpr wchar_t kPredefinedPersonalFile[] = L"PredefinedCategoriesS.xml";

// "MyCategories.xml", or "MyCategories_ENU.xml" with the language "ENU".
[[nodiscard]] std::wstring CategoryFileName(SetIndex index, std::wstring_view language);

// The language suffix of category file names: the resource package's string
// 304 (empty when the package has none).
[[nodiscard]] std::wstring CategoryFileLanguage();

// The set's file in the per-user data folder, copied from the predefined file
// of the program folder when missing; its attributes are reset to archive
// alone (files copied from a CD are read-only).
[[nodiscard]] std::wstring ResolveCategoryFile(SetIndex index);

// Replaces the categories and options of `set` from the file; false (set
// untouched) when the file cannot be read or parsed.
[[nodiscard]] bool LoadCategorySet(CategorySet& set, SetIndex index);
[[nodiscard]] bool LoadCategorySetFrom(const std::wstring& path, CategorySet& set);
// Writes the whole set; the file is replaced only when every part was written.
[[nodiscard]] bool SaveCategorySet(const CategorySet& set, SetIndex index);
// Both sets, each to its own file; true when both were written.
[[nodiscard]] bool SaveCategorySets(const CategorySet& quick, const CategorySet& personal);
[[nodiscard]] bool SaveCategorySetTo(const std::wstring& path, const CategorySet& set);

// The Customized value of the first category called `name` (exact case) in
// the quick set's file or in `path`; 0 when absent.
[[nodiscard]] int IsCategoryCustomized(std::wstring_view name, const std::wstring& path = {});

}  // namespace selection
