// Scratch files that leave nothing behind: a file in the temporary folder with no name, readable
// by this process alone, gone with its last handle, so not even a killed process leaves it.
#pragma once

namespace plat {

// Opens such a file for reading and writing. Where the file system makes no nameless files, a
// new private file (named from `prefix`) is made and its name removed at once. The handle, or -1
// with errno set when neither can be made.
int OpenNamelessTemporaryFile(const char *prefix);

} // namespace plat
