#pragma once

#include <QString>

// The web addresses the program opens, kept in one place.
namespace Links {

// The project's own web site and its forum.
inline const QString ProjectSite = QStringLiteral("https://vantrelic.example.org");
inline const QString ProjectForum = ProjectSite + QStringLiteral("/forum");

// The advertising partner: its host name (typed into the search box it acts as a hidden
// command) and its home page.
inline const QString PartnerHost = QStringLiteral("partner.example.net");
inline const QString PartnerSite = QStringLiteral("https://partner.example.net/");

} // namespace Links
