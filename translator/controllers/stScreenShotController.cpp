#include "translator/controllers/stScreenShotController.h"

#include "translator/stCallout.h"

#include "platform/graphics/Bitmap.h"

TstScreenShotController::TstScreenShotController(TstSession &session)
    : FSession(session)
{
}

void TstScreenShotController::Refresh()
{
    const TstScreenShot shot = current();
    if (OnShown)
        OnShown(shot);
}

TstScreenShotController::TstScreenShot TstScreenShotController::current()
{
    FBitmapFileName.clear();
    const plat::db::TableView &translation = *FSession.tblTranslation;
    const plat::db::TableView &rows = *FSession.tblScreenShot;
    // Without a current string (a filter that lets none through, a set that could not be
    // opened) there is neither a place to point at nor a message to speak of: the area is empty.
    TstScreenShot shot;
    shot.Notice = translation.active() && !translation.isEmpty();
    if (!shot.Notice || !rows.active() || rows.isEmpty())
        return shot;
    const plat::db::Field &name = rows.fieldByName(QStringLiteral("BitmapFileName"));
    if (name.isNull())
        return shot;
    FBitmapFileName = name.asString();

    // A picture that cannot be loaded leaves the notice: the previous string's picture under
    // this string's callout would point at the wrong place.
    plat::Bitmap picture;
    if (!stLoadScreenShot(FSession.FPath + QStringLiteral("Bitmaps"), FBitmapFileName, picture))
        return shot;
    const TstCalloutArea area{rows.fieldByName(QStringLiteral("Left")).asInteger(),
                              rows.fieldByName(QStringLiteral("Top")).asInteger(),
                              rows.fieldByName(QStringLiteral("Width")).asInteger(),
                              rows.fieldByName(QStringLiteral("Height")).asInteger()};
    ::DrawCallout(picture, translation.fieldByName(QStringLiteral("IDNo")).asInteger(), area);
    shot.Notice = false;
    shot.Picture = picture.Image();
    return shot;
}
