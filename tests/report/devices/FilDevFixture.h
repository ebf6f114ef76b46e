// Pages built by hand for the file device tests: texts placed in microns, with the export
// numbers a band instance gives them, on Letter paper.
#pragma once

#include "platform/graphics/Screen.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// Pages for the file device tests are built from TextSpec values: makePage turns a list of them
// into one final page whose texts are draw commands, together with the page numbers, count and
// document name. FileDeviceTest fixes the screen at 96 pixels per inch for each test and sets it
// back afterwards. It also gives each test a temporary directory for output files, which contents
// reads back.
struct TextSpec {
    QString text;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 20000;
    int32_t bandSaveNo = 1; // the band instance
    TppBandType band = btDetail;
    TAlignment alignment = taLeftJustify;
    int32_t saveLength = 0;
    int32_t componentSaveNo = 0;
    QStringList wrapped;
    int fontSize = 10;
};

inline std::unique_ptr<TppPage> makePage(int32_t number, int32_t count, const std::vector<TextSpec> &texts)
{
    // Draw command classes are registered before a page is built, and each call registers them
    // again.
    ppRegisterDrawCommandClasses();
    auto page = std::make_unique<TppPage>();
    page->PrinterSetup().SetmmPaperWidth(215900);
    page->PrinterSetup().SetmmPaperHeight(279401);
    page->SetAbsolutePageNo(number);
    page->SetAbsolutePageCount(count);
    page->SetPageNo(number);
    page->SetPageCount(count);
    page->SetFinal(true);
    // Only the page whose number equals the count is marked as the last page.
    page->SetLastPage(number == count);
    page->SetDocumentName(QStringLiteral("Sales"));
    for (const TextSpec &spec : texts) {
        auto text = std::make_unique<TppDrawText>();
        text->SetText(spec.text);
        text->SetLeft(spec.left);
        text->SetTop(spec.top);
        text->SetWidth(spec.width);
        // Every text gets the same fixed height; only its position and width come from the spec.
        text->SetHeight(4233);
        text->SetBandType(spec.band);
        text->SetBandSaveNo(spec.bandSaveNo);
        text->SetComponentSaveNo(spec.componentSaveNo);
        text->SetAlignment(spec.alignment);
        text->SetSaveLength(spec.saveLength);
        text->Font().SetSize(spec.fontSize);
        // Word wrap is turned on only when wrapped lines are given, and those lines become the
        // text's wrapped text.
        if (!spec.wrapped.isEmpty()) {
            text->SetWordWrap(true);
            text->SetWrappedText(spec.wrapped);
        }
        page->AddDrawCommand(std::move(text));
    }
    return page;
}

class FileDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ASSERT_TRUE(Dir.isValid());
    }
    // The screen value is set back to 0 after each test.
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    QString path(const QString &name) const { return Dir.filePath(name); }
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened reads as <missing>, so a failed comparison shows a readable
        // value instead of empty contents.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir Dir;
};
