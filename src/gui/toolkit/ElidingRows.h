#pragma once

class QListView;

// One rule for names too long for a list: every row is as wide as the list, a name that
// does not fit is cut with "…" at its end (the beginning, which the search matches, stays),
// its whole text shows as a tool tip, and the list never scrolls sideways. Without this a
// list of uniform rows takes every row's width from its last name, so whether long names
// were cut or scrolled depended on which name came last.
void ElideLongRows(QListView* list);
