#pragma once

#include <QString>
#include <array>

// The nine categories of the catalogue.
struct Category {
    const char* table;    // table name, also the category's folder on the update server
    const char* title;    // title in the category selector (UTF-8)
    const char* menuItem; // object name of its item in the move submenu
};

// In the order of the category selector (sorted by title).
inline constexpr std::array<Category, 9> kCategories{{
    {"Tech", "Бытовая техника", "mnuTech"},
    {"WebSites", "Веб-сайты", "mnuWebSites"},
    {"Games", "Игры", "mnuGames"},
    {"MobileGames", "Мобильные игры", "mnuMobileGames"},
    {"MobilePhones", "Мобильные телефоны", "mnuMobilePhones"},
    {"OS", "Операционные системы", "mnuOS"},
    {"Programs", "Программы", "mnuSoft"},
    {"Other", "Разное", "mnuOther"},
    {"Movie", "Фильмы", "mnuMovie"},
}};

// The order in which a new catalogue file creates its tables.
inline constexpr std::array<const char*, 9> kCreationOrder{
    "Games", "MobileGames", "MobilePhones", "OS", "Programs", "Tech", "WebSites", "Movie", "Other"};

// The category of a table name or of a selector title; nullptr when there is none.
const Category* categoryByTable(const QString& table);
const Category* categoryByTitle(const QString& title);
