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

// The update servers the update window offers: the project site's root, the same site under
// its second name, and a mirror on another host. Each ends in "/", and the client appends its
// paths as typed, so the preset addresses give a double slash after the host.
inline const QString UpdateServer = ProjectSite + QStringLiteral("/");
inline const QString UpdateServerSecond = QStringLiteral("https://www.vantrelic.example.org/");
inline const QString UpdateMirror = QStringLiteral("https://vantrelic-mirror.example.net/");
// What is new in the catalogue, always on the project site whichever server was chosen.
inline const QString WhatsNew = ProjectSite + QStringLiteral("/vt_upd/whatsnew.txt");

} // namespace Links
