// Languages > Export for Translation... and Import Translation... in the window: the export
// asks for a file, an edited file comes back, the result dialog lists the change and the grid
// shows the new text.
#include "window2_fixture.h"

#include "translator/stTranslationResultDlg.h"

#include "platform/resources/RcFile.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

class TranslationFilesWindowTest : public Window2Test {};

TEST_F(TranslationFilesWindowTest, ExportEditImportShowsTheResult)
{
    openWindow();
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("fra.xlf");
    boxes->answerPath(file);
    w->actExportTranslation->trigger();
    ASSERT_EQ(boxes->texts(Kind::Info).size(), 1);

    // The translator changes the Print set's string 2 (the first <file> is the Print set's).
    QString xml = QString::fromUtf8(plat::readWholeFile(file));
    const qsizetype at = xml.indexOf(">Imprimer<");
    ASSERT_GE(at, 0);
    xml.replace(at, qsizetype(QString(">Imprimer<").size()), ">Imprimer tout<");
    plat::saveFileSafely(file, xml.toUtf8());

    boxes->answerPath(file);
    boxes->answerYesNo(true);
    QString summary;
    QStringList rows;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<TstTranslationResultDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        summary = dialog->lblSummary->text();
        for (int row = 0; row < dialog->grdResult->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << dialog->grdResult->item(row, column)->text();
            rows << cells.join(" | ");
        }
        dialog->reject();
    });
    w->actImportTranslation->trigger();
    EXPECT_EQ(summary, "French (France): 1 string changed, 11 unchanged.");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.front().startsWith("Changed | fvPrint:2 | Imprimer")) << rows.front().toStdString();
    EXPECT_TRUE(gridRows().contains("2 Imprimer tout")) << gridRows().join(", ").toStdString();
}
