#pragma once
// What the selection pages and the options edit of the application's data.
#include "selection/category.h"
#include "selection/filters.h"
#include "selection/scanner.h"

namespace ui {

struct SelectionContext {
    selection::CategorySet* quickSet = nullptr;
    selection::CategorySet* personalSet = nullptr;
    selection::FilterSet* filters = nullptr;
    selection::ScanJob* scanJob = nullptr;
};

}  // namespace ui
