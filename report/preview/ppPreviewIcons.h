// The preview tool bar's images: the desktop theme's icon of the given name where the theme has
// one, else a 16 x 16 image drawn here, so the buttons never come up blank. Made once per
// application, on its user-interface thread.
#pragma once

#include "report/preview/ppPreview.h"

#include <QIcon>
#include <QString>

QIcon ppPreviewIcon(const QString &aThemeName, TppPreviewActionType aAction);
