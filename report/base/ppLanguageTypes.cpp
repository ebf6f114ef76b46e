/*
 * Maps each built-in language value to its value name and display name through one table indexed
 * by the enum value.
 */
#include "report/base/ppLanguageTypes.h"

namespace {

struct LanguageInfo {
    const char *name;
    const char *displayName;
};

// Rows must stay in enum order: each lookup indexes by the value, and ppConvertLanguage treats a
// name's position in ppLanguageTypeNames as its value.
constexpr LanguageInfo languages[ppLanguageTypeCount] = {
    {"lgDefault", "Default"},
    {"lgDanish", "Danish (Denmark)"},
    {"lgDutch", "Dutch (Netherlands)"},
    {"lgEnglish", "English (United States)"},
    {"lgFrench", "French (France)"},
    {"lgGerman", "German (Germany)"},
    {"lgItalian", "Italian (Italy)"},
    {"lgPortugueseBrazil", "Portuguese (Brazil)"},
    {"lgPortuguese", "Portuguese (Portugal)"},
    {"lgSpanish", "Spanish (Spain)"},
    {"lgSpanishMexico", "Spanish (Mexico)"},
    {"lgSwedish", "Swedish (Sweden)"},
    {"lgNorwegian", "Norwegian (Norway)"},
    {"lgCustom", "Custom"},
};

} // namespace

QString ppLanguageTypeName(TppLanguageType language)
{
    return QString::fromLatin1(languages[language].name);
}

QString ppLanguageDisplayName(TppLanguageType language)
{
    return QString::fromLatin1(languages[language].displayName);
}

QStringList ppLanguageTypeNames()
{
    QStringList names;
    for (const LanguageInfo &l : languages)
        names << QString::fromLatin1(l.name);
    return names;
}
