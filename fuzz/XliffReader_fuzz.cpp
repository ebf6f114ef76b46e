// Fuzzes the XLIFF reader: any bytes either raise ETranslationFileError or give units that,
// written again as XLIFF 2.0 (which carries every character) and read back, are the same units.
#include "translator/stXliffFile.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<TstTranslationFile> files;
    try {
        files = stReadXliff(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QStringLiteral("fuzz.xlf"));
    } catch (const ETranslationFileError &) {
        return 0;
    }
    // What can be written again: units that name a string and hold no markup, in files of a
    // language (a template would drop the targets).
    for (TstTranslationFile &file : files) {
        std::erase_if(file.Units, [](const TstTranslationUnit &unit) { return unit.Table.isEmpty() || !unit.Problem.isEmpty(); });
        file.Table = QStringLiteral("fvPrint");
        file.Language = QStringLiteral("lgGerman");
        file.LanguageCode = QStringLiteral("de");
    }
    const std::vector<TstTranslationFile> again = stReadXliff(stWriteXliff(files, TstXliffVersion::V20), QStringLiteral("again.xlf"));
    bool same = again.size() == files.size();
    for (size_t f = 0; same && f < files.size(); ++f) {
        same = again.at(f).Units.size() == files.at(f).Units.size();
        for (size_t u = 0; same && u < files.at(f).Units.size(); ++u) {
            const TstTranslationUnit &a = files.at(f).Units.at(u);
            const TstTranslationUnit &b = again.at(f).Units.at(u);
            same = a.Table == b.Table && a.IDNo == b.IDNo && a.Source == b.Source && a.Target == b.Target && a.State == b.State;
        }
    }
    if (!same) {
        std::fputs("units written again do not read back as the same units\n", stderr);
        std::abort();
    }
    return 0;
}
