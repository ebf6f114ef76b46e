#pragma once
// Gettext catalogues as sources of translation memory: PO files (the text form translators
// edit) and MO files (the compiled form programs load, the documented GNU layout of either
// byte order). Each gives its messages as English text and translation: the singular of a
// plural message with its first form, a message with a context by its text alone. Messages not
// translated yet, and in a PO file those marked fuzzy or obsolete, are no translations and are
// left out; so is the header. Texts are decoded from the charset the header names (UTF-8 when
// it names none). Bad input raises EGettextError naming the file and where it went wrong.

#include "report/base/ppTypes.h"

#include <QString>

#include <functional>

class EGettextError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

struct TstGettextCatalog {
    QString Language; // the header's Language field ("de", "pt_BR"); empty when it has none
};

using TstGettextMessage = std::function<void(const QString &source, const QString &target)>;

// Reads a PO file line by line (a file of any size is held one message at a time); `message`
// may be empty to read only the header.
TstGettextCatalog stReadPoFile(const QString &fileName, const TstGettextMessage &message);
// Reads a whole MO file; `message` may be empty to read only the header.
TstGettextCatalog stReadMoFile(const QString &fileName, const TstGettextMessage &message);
// Whether a file begins as an MO file does (its magic number, in either byte order).
bool stIsMoFile(const QString &fileName);
