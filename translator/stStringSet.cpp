/*
 * Derives a set's names from its value's full name: the set name drops the two-letter prefix, and
 * the table name prefixes "fv".
 */
#include "translator/stStringSet.h"

QString GetStringSetString(TppStringSetType stringSet)
{
    static const char *const names[ppStringSetCount] = {"ssPrint", "ssIDE", "ssQuery", "ssScript"};
    return QString::fromLatin1(names[stringSet]);
}

QString ppStringSetName(TppStringSetType stringSet)
{
    return GetStringSetString(stringSet).mid(2);
}

QString ppStringSetTable(TppStringSetType stringSet)
{
    return QStringLiteral("fv") + ppStringSetName(stringSet);
}
