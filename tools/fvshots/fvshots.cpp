// fvshots: the screenshots of the library's windows and the places of the library's strings on
// them, for the translator's callouts. Run through scripts/screenshots.sh, which gives it a
// virtual display and a printer of its own so that every run shows the same.
//
//   fvshots [--printer NAME] <bitmaps folder> <places file>
#include "translator/stShotWindows.h"

int main(int argc, char **argv)
{
    return stShotProgram(argc, argv);
}
