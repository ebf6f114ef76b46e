#pragma once
// The library windows the translator shows screenshots of, and the program (tools/fvshots) that
// shoots them: Bitmaps/<name>.bmp for each window and the source of the fvScreenShot rows.
// A window is one entry of the table; a string shown on several windows gets the place on the
// first of them.

#include "translator/stShotTaker.h"

#include <QString>

#include <vector>

// The windows, each as the library shows it while a report prints on `printerName` (a printer
// of the spooler: the print dialog shows its name, driver, place and state).
std::vector<TstShotWindow> stShotWindows(const QString &printerName);

// fvshots [--printer NAME] <bitmaps folder> <places file>: shoots every window of the table in
// English and writes the bitmaps and the places (each file replaced only when complete). Uses
// the display the application opens (the script runs it on a private virtual display).
int stShotProgram(int argc, char **argv);
