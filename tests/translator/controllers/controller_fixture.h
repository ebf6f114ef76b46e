#pragma once
// The string database and the selection over it, with no window: the controllers are driven
// through their own interfaces, as the window drives them.
//
// fvPrint holds English 1 "Close", 2 "Print", 3 "Apply", 4 "Printer" and French 1 "Fermer"
// (marked translated), 2 "Imprimer", 3 "Appliquer" (marked), 4 "Imprimante". The selection
// stands on French, fvPrint, in IDNo order, on the first string.

#include "support/fvdb_fixture.h"
#include "support/ui_recording_dialogs.h"
#include "translator/controllers/stSelectionController.h"
#include "translator/stSession.h"

#include <gtest/gtest.h>
#include <memory>

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a new session on the fixture's database, with French and Print selected (any
    // selection and session before are dropped first).
    void openSession();
    // IDNo of the current translation row; 0 without one.
    int currentIDNo() const;
    // Translated as stored, read through the fixture's own connection.
    bool storedMark(int idNo);

    std::unique_ptr<fvtest::RecordingDialogs> boxes;
    std::unique_ptr<FvDbFixture> db;
    std::unique_ptr<TstSession> session;
    std::unique_ptr<TstSelectionController> selection;
};
