// The screenshots that ship with the program and the places of the library's strings on them:
// every place is on an existing picture, on something drawn, and at a control whose English
// text (read from the live window when the picture was taken) holds the string.
#include "platform/db/fvLangSource.h"
#include "translator/stScreenShotSource.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const QString sourceDir = QStringLiteral(FV_SOURCE_DIR);

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ShippedScreenShots, EveryPlaceIsOnItsPictureAtAControlShowingTheString)
{
    const std::vector<TstScreenShotPlace> places = stReadScreenShotSource(sourceDir + QStringLiteral("/data/fvScreenShot.tsv"));
    ASSERT_FALSE(places.empty());
    std::map<int32_t, QString> english;
    for (const auto &s : plat::db::fvlang::readStringSource(sourceDir + QStringLiteral("/data/fvPrint.tsv")))
        english[s.idNo] = s.text;

    std::map<QString, QImage> pictures;
    for (const TstScreenShotPlace &p : places) {
        SCOPED_TRACE(testing::Message() << p.StringIDNo << " on " << p.BitmapFileName.toStdString());
        const QString file = sourceDir + QStringLiteral("/Bitmaps/") + p.BitmapFileName + QStringLiteral(".bmp");
        if (!pictures.count(p.BitmapFileName)) {
            QImage picture;
            ASSERT_TRUE(picture.load(file, "BMP")) << file.toStdString();
            pictures[p.BitmapFileName] = picture.convertToFormat(QImage::Format_RGB32);
        }
        const QImage &picture = pictures[p.BitmapFileName];
        const QRect place(p.Left, p.Top, p.Width, p.Height);
        EXPECT_TRUE(picture.rect().contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                                    << place.height();

        // Something is drawn there: a place on a bare background is a misplaced one.
        std::set<QRgb> colours;
        const QRect inside = place & picture.rect();
        for (int y = inside.top(); y <= inside.bottom() && colours.size() < 2; ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                colours.insert(picture.pixel(x, y));
        EXPECT_GE(colours.size(), 2u);

        ASSERT_TRUE(english.count(p.StringIDNo)) << "not a string of the Print set";
        EXPECT_TRUE(stShowsString(p.ShownText, english[p.StringIDNo]))
            << p.Control.toStdString() << " showed \"" << p.ShownText.toStdString() << "\", the string is \""
            << english[p.StringIDNo].toStdString() << "\"";
    }

    // The build puts the same pictures beside the program.
    for (const auto &[name, picture] : pictures) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray shipped = contents(sourceDir + QStringLiteral("/Bitmaps/") + name + QStringLiteral(".bmp"));
        EXPECT_EQ(contents(QStringLiteral(FV_BINARY_DIR "/bin/Bitmaps/") + name + QStringLiteral(".bmp")), shipped);
    }
}
