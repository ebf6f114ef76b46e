#pragma once
// Finding strings in the database: the rows of a view whose translation, English text or
// number match what the translator typed. Texts match when the typed text occurs in them
// without regard to letter case or accents ("ECHEANCE" finds "Échéance"); the number matches
// when the typed text is that number. The database does the matching and answers only the
// hits, in the order the view shows its rows.

#include "translator/stRCFiles.h"
#include "translator/stStringSet.h"

#include "platform/db/dbTableView.h"

#include <QList>
#include <QString>

// The IDNo of every row of `stringSet`'s table that `rows` (the view's filter) selects and that
// matches `text`, in `order`. An empty text finds nothing.
QList<int32_t> FindStrings(plat::db::Connection &connection, TppStringSetType stringSet, const plat::db::Filter &rows,
                           TstStringOrder order, const QString &text);
