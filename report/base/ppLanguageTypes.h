#pragma once
// The built-in languages of the library and their display names, shared by the report library
// (its Language setting) and the translator (its language catalogue). A built-in language is
// stored in the string database under its value name ("lgFrench"); a language added by the user
// is stored under the name typed and shown under that name.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.

#include <QString>
#include <QStringList>

enum TppLanguageType {
    lgDefault,
    lgDanish,
    lgDutch,
    lgEnglish,
    lgFrench,
    lgGerman,
    lgItalian,
    lgPortugueseBrazil,
    lgPortuguese,
    lgSpanish,
    lgSpanishMexico,
    lgSwedish,
    lgNorwegian,
    lgCustom
};

constexpr int ppLanguageTypeCount = lgCustom + 1;

// The value's name, e.g. "lgFrench".
QString ppLanguageTypeName(TppLanguageType language);
// The name shown to the user, e.g. "French (France)"; "Custom" for lgCustom.
QString ppLanguageDisplayName(TppLanguageType language);
// The fourteen value names in ordinal order.
QStringList ppLanguageTypeNames();
