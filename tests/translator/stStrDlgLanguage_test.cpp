// The language catalogue: display names, the submenu and its check mark, switching language.

#include "translator_window.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>

TEST_F(TranslatorWindowTest, ConvertLanguageNameShowsBuiltInNamesAndKeepsOthers)
{
    openWindow();
    const struct {
        const char *name;
        const char *shown;
    } cases[] = {
        {"lgDefault", "Default"},
        {"lgFrench", "French (France)"},
        {"lgPortugueseBrazil", "Portuguese (Brazil)"},
        {"lgNorwegian", "Norwegian (Norway)"},
        {"lgCustom", "Custom"},
        {"Custom", "Custom"},                   // a custom language named Custom
        {"lgfrench", "lgfrench"},               // exact comparison
        {"French (France)", "French (France)"}, // custom, shown under its own name
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(w->languages().ConvertLanguageName(c.name), c.shown) << c.name;
}

TEST_F(TranslatorWindowTest, CatalogueComesFromTheIdeSetWithExtensions)
{
    db->addLanguage("French (France)", "frx", {{1, "x"}}, {"fvIDE"});
    openWindow();
    const QStringList names = w->languages().LanguageList();
    ASSERT_EQ(names.size(), 4);
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(w->languages().GetLanguageExtForName(names[i]), w->languages().ExtensionList().at(i)) << names[i].toStdString();
    EXPECT_EQ(w->languages().GetLanguageExtForName("lgFrench"), "fra");
    EXPECT_EQ(w->languages().GetLanguageExtForName("Klingon's"), "kli");
    EXPECT_EQ(w->languages().GetLanguageExtForName("nowhere"), "");

    // Custom languages: not built in, letter case ignored; a display name used as a name is custom.
    // They are appended in catalogue order.
    QStringList expected{"kept"};
    for (const QString &name : names)
        if (name == "Klingon's" || name == "French (France)")
            expected << name;
    QStringList custom{"kept"};
    w->languages().CreateCustomLanguageList(custom);
    EXPECT_EQ(custom, expected);
    EXPECT_EQ(custom.size(), 3);
    EXPECT_TRUE(w->languages().GetDefaultLanguageList().contains("lgSpanishMexico"));
    EXPECT_EQ(w->languages().GetDefaultLanguageList().size(), 14);

    QStringList captions;
    for (QAction *a : w->FLanguageMenu->actions())
        captions << a->text();
    EXPECT_EQ(captions.size(), 4);
    EXPECT_TRUE(captions.contains("English (United States)"));
    EXPECT_TRUE(captions.contains("French (France)"));
}

TEST_F(TranslatorWindowTest, ChoosingALanguageSetsCaptionLabelGridAndCheckMark)
{
    openWindow();
    for (QAction *a : w->FLanguageMenu->actions())
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString(); // lgCustom is not in the database
    EXPECT_EQ(w->FCurrentItem, nullptr);

    chooseLanguage("French (France)");
    EXPECT_EQ(w->windowTitle(), "Folvane String Translator [French (France), fra]");
    EXPECT_EQ(w->lblTranslation->text(), "French (France), [fra]:");
    EXPECT_EQ(w->dbeTranslationString->x(), w->lblTranslation->x() + w->lblTranslation->width() + 10);
    EXPECT_EQ(w->dbtEnglishString->x(), w->dbeTranslationString->x());
    EXPECT_EQ(gridRows(), (QStringList{"1 Fermer", "2 Imprimer", "3 Appliquer", "4 Orphelin"}));
    EXPECT_TRUE(languageEntry("French (France)")->isChecked());
    EXPECT_EQ(w->FCurrentItem, languageEntry("French (France)"));

    chooseLanguage("English (United States)");
    EXPECT_FALSE(languageEntry("French (France)")->isChecked());
    EXPECT_TRUE(languageEntry("English (United States)")->isChecked());
    EXPECT_EQ(w->selection().Language(), "lgEnglish");
    EXPECT_EQ(gridRows(), (QStringList{"1 Close", "2 Print", "3 Apply"}));
}

// A second click on the checked language does nothing: no query, the check mark stays.
TEST_F(TranslatorWindowTest, ClickingTheCheckedLanguageDoesNothing)
{
    openWindow();
    chooseLanguage("French (France)");
    w->session().tblTranslation->next();
    int statements = 0;
    w->session().ADOConnection1->OnStatement = [&](const QString &) { ++statements; };
    chooseLanguage("French (France)");
    EXPECT_EQ(statements, 0);
    EXPECT_TRUE(languageEntry("French (France)")->isChecked());
    EXPECT_EQ(currentRow(), 1);
}

// The name travels as a value, so a quote in it is just a character.
TEST_F(TranslatorWindowTest, LanguageNameWithAQuoteCanBeChosen)
{
    openWindow();
    chooseLanguage("Klingon's");
    EXPECT_EQ(w->windowTitle(), "Folvane String Translator [Klingon's, kli]");
    EXPECT_EQ(gridRows(), QStringList{"1 Qapla'"});
    EXPECT_EQ(w->dbtEnglishString->text(), "Close");
    typeTranslation("Qapla'!");
    w->session().tblTranslation->first();
    EXPECT_EQ(storedValue("fvPrint", "Klingon's", 1), "Qapla'!");
}

// Label, edit box and navigator never overlap, for a short and a 40-character name, on a wide
// and a narrow window. With FV_SCREENSHOT_DIR set, the window is saved there for a person to look at.
TEST_F(TranslatorWindowTest, TranslationRowNeverOverlapsAtAnyNameLength)
{
    const QString longName = QStringLiteral("Lower Sorbian as written in Cottbus 1900");
    ASSERT_EQ(longName.size(), 40);
    db->addLanguage(longName, "dsb", {{1, "Zacyniś"}, {2, "Śišćaś"}, {3, "Nałožyś"}});
    openWindow();
    for (const QString &caption : {QStringLiteral("French (France)"), longName}) {
        chooseLanguage(caption);
        for (int windowWidth : {875, 560}) {
            SCOPED_TRACE((caption + QStringLiteral(" at %1").arg(windowWidth)).toStdString());
            w->resize(windowWidth, 690);
            QApplication::processEvents();
            const QRect label = w->lblTranslation->geometry();
            const QRect box = w->dbeTranslationString->geometry();
            const QRect navigator = w->DBNavigator2->geometry();
            EXPECT_LT(label.right(), box.left());
            EXPECT_LT(box.right(), navigator.left());
            EXPECT_LE(navigator.right(), w->pnlEntry->width());
            EXPECT_GE(box.width(), 150);
            // The caption is whole, or shortened before its extension with the whole in the tooltip.
            const QString whole = caption + (caption == longName ? ", [dsb]:" : ", [fra]:");
            if (w->lblTranslation->text() != whole) {
                EXPECT_TRUE(w->lblTranslation->text().endsWith(caption == longName ? "…, [dsb]:" : "…, [fra]:"));
                EXPECT_EQ(w->lblTranslation->toolTip(), whole);
            }
            const QString folder = qEnvironmentVariable("FV_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                w->grab().save(QStringLiteral("%1/entry-%2-%3.png").arg(folder, caption.left(6)).arg(windowWidth));
        }
    }
}
