// Translation files from the window's side, with no window: the export in the format the name's
// extension gives, an import with its result and progress, and the questions that follow a
// refusal (import the rest) and a conflict (replace the strings changed since the export).

#include "controller_fixture.h"

#include "translator/controllers/stTranslationFilesController.h"
#include "translator/stXliffFile.h"

#include "platform/resources/RcFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using Kind = fvtest::RecordingDialogs::Kind;

class TranslationFilesControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // A language has rows in every set: the catalogue and the files' names come from fvIDE.
        db->addLanguage("lgEnglish", "eng", {{1, "New"}}, {"fvIDE"});
        db->addLanguage("lgFrench", "fra", {{1, "Nouveau"}}, {"fvIDE"});
        files = std::make_unique<TstTranslationFilesController>(*session, *selection);
        files->OnImported = [this](const TstImportResult &result) { results.push_back(result); };
        files->OnProgress = [this](int64_t done, int64_t total, const QString &) {
            lastDone = done;
            lastTotal = total;
        };
    }
    void TearDown() override
    {
        files.reset();
        ControllerTest::TearDown();
    }

    QString stored(int idNo)
    {
        return db->connection()
            .execute("SELECT \"String\" FROM \"fvPrint\" WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = ?", {idNo})
            .rows.front().front().toString();
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // The file's text with `from` replaced by `to` (which must be there).
    void edit(const QString &file, const QString &from, const QString &to)
    {
        QString text = QString::fromUtf8(plat::readWholeFile(file));
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        plat::saveFileSafely(file, text.replace(from, to).toUtf8());
    }

    QTemporaryDir dir;
    std::unique_ptr<TstTranslationFilesController> files;
    std::vector<TstImportResult> results;
    int64_t lastDone = -1;
    int64_t lastTotal = -1;
};

TEST_F(TranslationFilesControllerTest, ExportsInTheFormatOfTheExtension)
{
    const struct {
        const char *name;
        QStringList written;
    } cases[] = {
        {"any.po", {"fvPrint.fra.po", "fvIDE.fra.po", "fvQuery.fra.po", "fvScript.fra.po"}},
        {"any.pot", {"fvPrint.pot", "fvIDE.pot", "fvQuery.pot", "fvScript.pot"}},
        {"fra.xlf", {"fra.xlf"}},
        {"fra.xliff", {"fra.xliff"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList written = files->ExportForTranslation(path(QString::fromUtf8(c.name)));
        QStringList names;
        for (const QString &file : written)
            names << QFileInfo(file).fileName();
        EXPECT_EQ(names, c.written);
        EXPECT_EQ(lastDone, lastTotal); // the progress ended
    }
    EXPECT_TRUE(plat::readWholeFile(path("fra.xlf")).contains("version=\"1.2\""));
    EXPECT_TRUE(plat::readWholeFile(path("fra.xliff")).contains("version=\"2.0\""));
    EXPECT_THROW(files->ExportForTranslation(path("fra.txt")), ETranslationFileError);

    // Through the menu command: the file asked for, the files written told.
    boxes->answerPath(path("menu.xlf"));
    files->ExportForTranslationClickEvent();
    ASSERT_EQ(boxes->texts(Kind::Info).size(), 1);
    EXPECT_TRUE(boxes->texts(Kind::Info).front().endsWith(path("menu.xlf"))) << boxes->texts(Kind::Info).front().toStdString();
}

TEST_F(TranslationFilesControllerTest, ImportShowsTheResultAndKeepsThePlace)
{
    const QString file = path("fra.xlf");
    files->ExportForTranslation(file);
    edit(file, ">Imprimer<", ">Imprimer tout<");
    session->tblTranslation->next();
    session->tblTranslation->next();
    ASSERT_EQ(currentIDNo(), 3);
    boxes->answerPath(file);
    boxes->answerYesNo(true);
    files->ImportTranslationClickEvent();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results.front().Stored);
    ASSERT_EQ(results.front().Changed.size(), 1u);
    EXPECT_EQ(results.front().Changed.front().Key, "fvPrint:2");
    EXPECT_EQ(stored(2), "Imprimer tout");
    EXPECT_EQ(currentIDNo(), 3); // the views reopened where they were
    EXPECT_EQ(lastDone, lastTotal);
}

TEST_F(TranslationFilesControllerTest, RefusalsAndConflictsAskWhatToDoNext)
{
    const QString file = path("fra.xlf");
    files->ExportForTranslation(file);
    edit(file, ">Imprimer<", ">Imprimer tout<");
    edit(file, ">Appliquer<", ">Appliquer maintenant<");
    edit(file, "id=\"fvPrint:4\"", "id=\"fvPrint:99\"");
    // Another translator changes string 3 meanwhile.
    db->connection().exec("UPDATE \"fvPrint\" SET \"String\" = 'Valider' WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 3");

    boxes->answerPath(file);
    boxes->answerYesNo(true);  // import from the file
    boxes->answerYesNo(true);  // import the rest, without the refused key
    boxes->answerYesNo(false); // keep the other translator's text
    files->ImportTranslationClickEvent();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results.at(0).Stored);
    ASSERT_EQ(results.at(0).Refused.size(), 1u);
    EXPECT_EQ(results.at(0).Refused.front().Where, "fvPrint:99");
    EXPECT_TRUE(results.at(1).Stored);
    ASSERT_EQ(results.at(1).Conflicts.size(), 1u);
    EXPECT_EQ(results.at(1).Conflicts.front().Where, "fvPrint:3");
    EXPECT_EQ(stored(2), "Imprimer tout");
    EXPECT_EQ(stored(3), "Valider");
    const QStringList questions = boxes->texts(Kind::YesNo);
    ASSERT_EQ(questions.size(), 3);
    EXPECT_TRUE(questions.at(1).startsWith("1 of the file's entries were refused")) << questions.at(1).toStdString();
    EXPECT_TRUE(questions.at(2).startsWith("1 strings were changed in the database since the export")) << questions.at(2).toStdString();
}
