// The shipped translations as the build delivers them: every translated language of the bundled
// database passes fvlang check and survives a trip through its resource scripts, and the report
// library prints in German from the module the build compiled beside the program.
#include "translator/stReportDef.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "platform/db/fvLangSource.h"
#include "platform/graphics/Screen.h"
#include "report/base/ppLanguage.h"
#include "report/devices/ppPDFDevice.h"
#include "report/engine/ppReport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");
const QString programDir = QStringLiteral(FV_BINARY_DIR "/bin");
const QString dataDir = QStringLiteral(FV_SOURCE_DIR "/data");

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The languages with a translation folder, as the database stores their names (lgGerman).
QStringList shippedLanguages()
{
    const QStringList folders = QDir(dataDir + QStringLiteral("/translations")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList names;
    for (const auto &language : plat::db::fvlang::readLanguageSource(dataDir + QStringLiteral("/languages.tsv")))
        if (folders.contains(language.extension))
            names << language.name;
    return names;
}

class ShippedTranslations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = dir.filePath(QStringLiteral("fvLang.mdb"));
        ASSERT_TRUE(QFile::copy(programDir + QStringLiteral("/Databases/fvLang.mdb"), database));
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    }

    ToolRun fvlang(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, QStringList{QStringLiteral("--database"), database} + arguments);
        EXPECT_TRUE(process.waitForFinished(300000)) << arguments.join(u' ').toStdString();
        ToolRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Every row of every set, every column, in a stable order.
    QStringList dump()
    {
        plat::db::Connection connection;
        connection.open(database);
        QStringList rows;
        for (const char *table : plat::db::fvlang::stringSetTables)
            for (const auto &row : connection.select(QStringLiteral("SELECT Language, IDNo, String, Translated, ScreenShot, Extension "
                                                                    "FROM %1 ORDER BY Language, IDNo").arg(QLatin1String(table))).rows) {
                QStringList values{QLatin1String(table)};
                for (const QVariant &value : row)
                    values << (value.isNull() ? QStringLiteral("(null)") : value.toString());
                rows << values.join(u'|');
            }
        return rows;
    }

    // The pages pdftotext reads from `pdf`.
    static QStringList pdfPages(const QString &pdf)
    {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(pdftotext.waitForFinished(60000));
        EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
        QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
        pages.removeLast(); // after the last page's form feed
        return pages;
    }

    QTemporaryDir dir;
    QString database;
};

} // namespace

// The checks a translator sees in the window find nothing in what ships, for scripts in the Ansi
// code page (every shipped language is written in its letters) and in Unicode.
TEST_F(ShippedTranslations, CheckFindsNothingInAnyShippedLanguage)
{
    for (const QString &language : shippedLanguages()) {
        for (const QStringList &flavour : {QStringList(), QStringList{QStringLiteral("--unicode")}}) {
            SCOPED_TRACE((language + u' ' + flavour.join(u' ')).toStdString());
            const ToolRun run = fvlang(QStringList{QStringLiteral("check"), QStringLiteral("--language"), language} + flavour);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(run.out, QString());
        }
    }
}

// Every language of the bundled database, English included, spells every word its dictionary
// knows or its shipped word list explains; a dictionary the project installs is never missing.
TEST_F(ShippedTranslations, SpellingFindsNoUnknownWordInAnyLanguage)
{
    const ToolRun run = fvlang({QStringLiteral("check"), QStringLiteral("--spelling")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QString()) << "unknown words: correct them, or list them with a reason in data/wordlists/";
    EXPECT_EQ(run.err, QString());
}

// Texts shown together in one window take different accelerator letters, or one key would stand
// for two controls: the print dialog's captions, and the search dialog's two tab buttons.
TEST_F(ShippedTranslations, TextsShownTogetherHaveDifferentAccelerators)
{
    const QList<QList<int>> together{{3, 9, 20, 1010, 1013, 1014, 1015, 1016}, {1025, 1026}};
    plat::db::Connection connection;
    connection.open(database);
    for (const QString &language : shippedLanguages()) {
        for (const QList<int> &group : together) {
            QMap<QChar, int> taken;
            for (int id : group) {
                const QString text = connection.select(QStringLiteral("SELECT String FROM fvPrint WHERE Language = ? AND IDNo = ?"),
                                                       {language, id}).rows.at(0).at(0).toString();
                const qsizetype mark = text.indexOf(u'&');
                ASSERT_GE(mark, 0) << qPrintable(language) << " " << id;
                const QChar key = text.at(mark + 1).toLower();
                EXPECT_FALSE(taken.contains(key)) << qPrintable(language) << ": " << id << " and " << taken.value(key)
                                                  << " both take " << QString(key).toStdString();
                taken.insert(key, id);
            }
        }
    }
}

// Each shipped language written to its scripts and loaded into a copy whose texts of that
// language were emptied gives back every row as it was, in both script flavours.
TEST_F(ShippedTranslations, ScriptsOfEachLanguageLoadBackIntoAnEmptiedCopy)
{
    const QStringList original = dump();
    for (const QString &language : shippedLanguages()) {
        for (const QStringList &flavour : {QStringList(), QStringList{QStringLiteral("--unicode")}}) {
            SCOPED_TRACE((language + u' ' + flavour.join(u' ')).toStdString());
            const QString scripts = dir.filePath(language + flavour.join(QString()));
            ToolRun run = fvlang(QStringList{QStringLiteral("export-rc"), QStringLiteral("--language"), language, QStringLiteral("--out"),
                                             scripts} + flavour);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString(); // nothing lost to the code page
            {
                plat::db::Connection connection;
                connection.open(database);
                for (const char *table : plat::db::fvlang::stringSetTables)
                    connection.exec(QStringLiteral("UPDATE %1 SET String = '' WHERE Language = ?").arg(QLatin1String(table)), {language});
            }
            ASSERT_NE(dump(), original);
            run = fvlang({QStringLiteral("import-rc"), QStringLiteral("--language"), language, QStringLiteral("--from"), scripts});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(dump(), original);
        }
    }
}

// The String Sets report printed with the library in German: the page position in German on
// every page, from the module beside the program.
TEST_F(ShippedTranslations, PrintShowsTheLibraryInTheLanguageAsked)
{
    QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        english.remove(QString::fromLatin1(name));
    english.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    QProcessEnvironment german = english;
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));

    // The Print set takes several pages, the Script set one.
    struct Case {
        const char *name;
        const char *set;
        QStringList option;
        QProcessEnvironment environment;
        const char *page; // the page position, with %1 the page and %2 the count
    };
    const Case cases[] = {
        {"asked by name", "fvPrint", {QStringLiteral("--library-language"), QStringLiteral("German")}, english, "Seite %1 von %2"},
        {"asked by language type", "fvScript", {QStringLiteral("--library-language"), QStringLiteral("lgGerman")}, english,
         "Seite %1 von %2"},
        {"the system's language", "fvScript", {}, german, "Seite %1 von %2"},
        {"English asked on a German system", "fvScript", {QStringLiteral("--library-language"), QStringLiteral("English")}, german,
         "Page %1 of %2"},
        {"no translation for the system's language", "fvScript", {}, english, "Page %1 of %2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
        const ToolRun run = fvlang(QStringList{QStringLiteral("print"), QStringLiteral("--set"), QString::fromLatin1(c.set),
                                               QStringLiteral("--device"), QStringLiteral("PDF"), QStringLiteral("--out"), pdf}
                                       + c.option,
                                   c.environment);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size() > 1, QString::fromLatin1(c.set) == QStringLiteral("fvPrint")) << pages.size();
        for (qsizetype page = 0; page < pages.size(); ++page)
            EXPECT_TRUE(pages[page].contains(QString::fromLatin1(c.page).arg(page + 1).arg(pages.size())))
                << page + 1 << ": " << pages[page].toStdString();
    }

    const ToolRun run = fvlang({QStringLiteral("print"), QStringLiteral("--set"), QStringLiteral("fvScript"), QStringLiteral("--device"),
                                QStringLiteral("PDF"), QStringLiteral("--out"), dir.filePath(QStringLiteral("x.pdf")),
                                QStringLiteral("--library-language"), QStringLiteral("Klingon")});
    // A misspelt language is a command line the tool does not take, as an unknown --language is.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--library-language must name a language of the report library")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("not Klingon"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
}

// A set without rows, printed as a blank report with the message on its page and the library in
// German, says so in German.
TEST_F(ShippedTranslations, AnEmptySetSaysSoInTheLibrarysLanguage)
{
    plat::SetScreenPixelsPerInch(96);
    ppResourceManager()->SetModuleFolders({programDir});
    {
        plat::db::Connection connection;
        connection.open(database);
        TstStringSetsReport report(connection, TstStringSetsReport::DefinitionFile(programDir));
        report.SetStringSet(ssScript);
        report.SetLanguage(QStringLiteral("lgNoSuchLanguage"));
        report.Report().SetNoDataBehaviors(ppNoData(ndBlankReport) | ppNoData(ndMessageOnPage));
        report.Report().SetLanguageID(QStringLiteral("German (Germany)"));
        EXPECT_EQ(report.Report().GetLanguageID(), QStringLiteral("German (Germany)"));

        const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
        TppPDFDevice device;
        device.SetFileName(pdf);
        device.SetPublisher(&report.Report().Publisher());
        report.Report().PrintToDevices();
        device.SetPublisher(nullptr);
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Keine Daten gefunden"))) << pages[0].toStdString();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Seite 1 von 1"))) << pages[0].toStdString();
    }
    ppResourceManager()->SetLanguage(QStringLiteral("Default"), QStringLiteral("dft"));
    ppResourceManager()->SetModuleFolders({});
    plat::SetScreenPixelsPerInch(0);
}
