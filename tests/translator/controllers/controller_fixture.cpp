/*
 * Builds what each controller test starts from: the dialogs, a database with four fvPrint strings
 * in English and French, and a session with a selection on French Print. TearDown fails the test
 * if any error or warning box was shown.
 */
#include "controller_fixture.h"

#include "platform/db/fvLangSchema.h"

void ControllerTest::SetUp()
{
    // Made first, so boxes shown while the database and session are built are recorded too.
    boxes = std::make_unique<fvtest::RecordingDialogs>();
    db = std::make_unique<FvDbFixture>();
    db->addLanguage("lgEnglish", "eng", {{1, "Close"}, {2, "Print"}, {3, "Apply"}, {4, "Printer"}}, {"fvPrint"});
    db->addStrings("fvPrint", {{"lgFrench", 1, "Fermer", {}, true, "fra"},
                               {"lgFrench", 2, "Imprimer", {}, false, "fra"},
                               {"lgFrench", 3, "Appliquer", {}, true, "fra"},
                               {"lgFrench", 4, "Imprimante", {}, false, "fra"}});
    openSession();
}

void ControllerTest::openSession()
{
    // The selection works on the session: it goes first.
    selection.reset();
    session = std::make_unique<TstSession>(db->programDir());
    session->Open(db->databasePath());
    selection = std::make_unique<TstSelectionController>(*session);
    selection->Restore("lgFrench", 0, ssPrint, -1, 0);
    selection->SetTranslationLanguage("lgFrench");
    selection->SetStringSet(ssPrint);
}

void ControllerTest::TearDown()
{
    // The selection goes before the session it works on, and both go before the database under
    // them.
    selection.reset();
    session.reset();
    db.reset();
    // Checked only after the resets, so boxes shown while closing count as well.
    EXPECT_TRUE(boxes->texts(fvtest::RecordingDialogs::Kind::Error).isEmpty());
    EXPECT_TRUE(boxes->texts(fvtest::RecordingDialogs::Kind::Warning).isEmpty());
    boxes.reset();
}

int ControllerTest::currentIDNo() const
{
    return session->CurrentIDNo().toInt();
}

bool ControllerTest::storedMark(int idNo)
{
    const auto result = db->connection().execute(
        "SELECT \"Translated\" FROM \"fvPrint\" WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = ?", {idNo});
    // A missing row reads as not marked instead of failing the test.
    return !result.rows.empty() && result.rows.front().front().toBool();
}
