#pragma once
// Printing from the window: the "Print String Sets" dialog over the window's connection, with
// the report definition beside the program. A translation being typed is stored first, so the
// report prints what the screen shows.

#include "translator/stSession.h"

class QWidget;

class TstPrintController {
public:
    explicit TstPrintController(TstSession &session);

    // Posts a typed translation (a refused post is raised and nothing is printed), then shows
    // the dialog modally over `parent`; it is freed when it closes.
    void Print(QWidget *parent);

private:
    TstSession &FSession;
};
