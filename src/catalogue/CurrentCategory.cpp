#include "catalogue/CurrentCategory.h"

#include "catalogue/CategoryListModel.h"

CurrentCategory::CurrentCategory(QObject* parent)
    : QObject(parent), m_list(new CategoryListModel(this)) {}

CurrentCategory::~CurrentCategory() = default;

QString CurrentCategory::table() const {
    return m_table;
}
