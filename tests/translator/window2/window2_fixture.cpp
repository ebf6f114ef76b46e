#include "window2_fixture.h"

#include "platform/db/dbConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

void Window2Test::SetUp()
{
    FV_REQUIRE_ENGINE(engine());
    boxes = std::make_unique<fvtest::RecordingDialogs>();
    db = std::make_unique<FvDbFixture>(engine());
    if (engine() != FvDbFixture::Engine::SQLite) {
        // The window finds a server database through its settings file.
        QFile ini(db->programDir() + "fvLang.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Database]\nConnection=" + db->databasePath() + "\n").toUtf8());
    }
    db->addLanguage("lgEnglish", "eng", {{1, "Close"}, {2, "Print"}, {3, "Apply"}});
    db->addLanguage("lgFrench", "fra", {{1, "Fermer"}, {2, "Imprimer"}, {3, "Appliquer"}});
    db->addLanguage("Klingon", "kli", {{1, "Qapla"}});
}

void Window2Test::TearDown()
{
    w.reset();
    db.reset();
    if (!boxes)
        return; // the set-up stopped before it began
    EXPECT_TRUE(boxes->texts(Kind::Error).isEmpty()) << boxes->texts(Kind::Error).join('\n').toStdString();
    boxes.reset();
}

void Window2Test::openWindow(const QString &language)
{
    w = std::make_unique<TstStringTranslatorDialog>(db->programDir());
    w->show();
    QApplication::processEvents();
    if (w->selection().Language() != language) {
        QAction *entry = languageEntry(w->languages().ConvertLanguageName(language));
        ASSERT_NE(entry, nullptr) << language.toStdString();
        entry->trigger();
    }
}

void Window2Test::closeWindow()
{
    w->close();
    w.reset();
}

QAction *Window2Test::menuEntry(const QString &caption) const
{
    for (QAction *a : w->FPopupMenu->actions())
        if (a->text() == caption)
            return a;
    ADD_FAILURE() << "no menu entry " << caption.toStdString();
    return nullptr;
}

QAction *Window2Test::languageEntry(const QString &caption) const
{
    for (QAction *a : w->FLanguageMenu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

void Window2Test::triggerWithDialog(const QString &caption, const std::function<void(QWidget *dialog)> &answer)
{
    QAction *entry = menuEntry(caption);
    ASSERT_NE(entry, nullptr);
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        answered = dialog != nullptr;
        if (dialog)
            answer(dialog);
    });
    entry->trigger();
    EXPECT_TRUE(answered) << "no dialog opened for " << caption.toStdString();
}

QStringList Window2Test::storedRows(const QString &table, const QString &language)
{
    const auto result = db->connection().execute(
        QStringLiteral("SELECT IDNo, String, Translated FROM %1 WHERE Language = ? ORDER BY IDNo")
            .arg(plat::db::quoteIdentifier(table)),
        {language});
    QStringList rows;
    for (const auto &row : result.rows)
        rows << row.at(0).toString() + ' ' + row.at(1).toString() + ' ' + (row.at(2).toBool() ? "1" : "0");
    return rows;
}

int Window2Test::storedRowCount(const QString &language)
{
    int count = 0;
    for (const char *table : plat::db::fvlang::stringSetTables)
        count += static_cast<int>(storedRows(table, language).size());
    return count;
}

int Window2Test::currentIDNo() const
{
    return w->session().tblTranslation->fieldByName("IDNo").asInteger();
}

void Window2Test::chooseFilter(TstStringFilter filter)
{
    w->cbxFilter->setCurrentIndex(filter);
    emit w->cbxFilter->activated(filter);
}

void Window2Test::type(QWidget *target, const QString &text)
{
    target->setFocus();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

QStringList Window2Test::gridRows() const
{
    QStringList rows;
    const auto &model = w->dbgTranslation->gridModel();
    for (int r = 0; r < model.rowCount(); ++r)
        rows << model.data(model.index(r, 0), Qt::DisplayRole).toString() + ' '
                    + model.data(model.index(r, 1), Qt::DisplayRole).toString();
    return rows;
}

QStringList Window2Test::takeErrors()
{
    const QStringList errors = boxes->texts(Kind::Error);
    boxes->clear();
    return errors;
}
