// Gettext catalogues as memory sources: what a PO and an MO file give, and what breaks them.
#include "translator/stGettextFile.h"

#include "platform/db/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Messages = std::vector<std::pair<QString, QString>>;

// An MO file of `messages` (already sorted, the header's empty text first) in either byte
// order, laid out as GNU msgfmt lays it out.
QByteArray moFile(const std::vector<std::pair<QByteArray, QByteArray>> &messages, bool bigEndian)
{
    // Appends one 32-bit word in the byte order the caller chose. Every header field and table
    // entry goes through it, so flipping bigEndian changes the whole layout consistently.
    const auto word = [&](QByteArray &out, uint32_t value) {
        char bytes[4];
        if (bigEndian)
            qToBigEndian(value, bytes);
        else
            qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    };
    const auto count = static_cast<uint32_t>(messages.size());
    // The header is seven words, 28 bytes, so the originals table starts right after it. Each
    // table entry is a length and an offset, 8 bytes, and the string data follows both tables.
    // With 2 messages, originals start at 28, translations at 44 and strings at 60.
    const uint32_t originals = 28;
    const uint32_t translations = originals + 8 * count;
    uint32_t strings = translations + 8 * count;
    QByteArray head;
    // The MO magic number, then revision 0, the message count and the offsets of the two tables.
    word(head, 0x950412de);
    word(head, 0);
    word(head, count);
    word(head, originals);
    word(head, translations);
    // A hash table of size 0 at offset 0, so none is written and readers must use the tables.
    word(head, 0);
    word(head, 0);
    QByteArray tables[2];
    QByteArray data;
    // Side 0 writes every original and side 1 every translation, so the data area holds all
    // originals before all translations, each group in message order.
    for (int side = 0; side < 2; ++side) {
        for (const auto &message : messages) {
            const QByteArray &text = side == 0 ? message.first : message.second;
            word(tables[side], static_cast<uint32_t>(text.size()));
            // Offsets are absolute within the file: the start of the data plus the text's position
            // in it.
            word(tables[side], strings + static_cast<uint32_t>(data.size()));
            data += text;
            // Each text gets a terminating NUL that its recorded length leaves out.
            data += '\0';
        }
    }
    return head + tables[0] + tables[1] + data;
}

class GettextTest : public ::testing::Test {
protected:
    // Writes bytes to a file in the test's temporary directory and returns the file's path.
    // Writing the same name again replaces the earlier contents.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

// Reads a PO file and collects, in order, each message the reader hands to the callback. If asked,
// it also passes out the language the catalogue reports.
Messages readPo(const QString &path, QString *language = nullptr)
{
    Messages messages;
    const TstGettextCatalog catalog = stReadPoFile(path, [&](const QString &s, const QString &t) { messages.emplace_back(s, t); });
    if (language)
        *language = catalog.Language;
    return messages;
}

} // namespace

TEST_F(GettextTest, APoFileGivesItsReviewedTranslationsInItsCharset)
{
    // The fixture is written in ISO-8859-1 as its header says.
    QFile source(QStringLiteral(FV_SOURCE_DIR "/tests/translator/memory/data/catalogue.po"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The source is read as UTF-8 and written back as Latin-1, so the bytes match the charset the
    // header names. "página" then only comes back right if the reader decodes according to that
    // header.
    const QString path = write(QStringLiteral("catalogue.po"), QString::fromUtf8(source.readAll()).toLatin1());
    QString language;
    // The escaped newline, quotes and tab in the PO strings are expected back as the real
    // characters.
    EXPECT_EQ(readPo(path, &language), (Messages{{u"Cancel"_qs, u"Cancelar"_qs},
                                                 {u"File"_qs, u"Arquivo"_qs},
                                                 {u"One page"_qs, u"Uma página"_qs},
                                                 {u"Line one\nand \"two\"\t"_qs, u"Linha um\nou \"dois\"\t"_qs}}));
    EXPECT_EQ(language, u"pt_BR"_qs);
    // Even with an empty callback, reading still yields the header's language.
    EXPECT_EQ(stReadPoFile(path, {}).Language, u"pt_BR"_qs);
}

TEST_F(GettextTest, BrokenPoFilesNameTheLine)
{
    // Each case pairs a file body with text its error must contain. Syntax errors name the file
    // and the line, while the unknown charset is reported by the name the header gives it.
    const std::pair<QByteArray, QString> cases[] = {
        {"msgid \"a\"\nmsgstr \"b\n", u"bad.po:2: expected a keyword followed by a quoted string"_qs},
        {"msgid \"a\"\nmsgstr \"b\"\n\"c\n", u"bad.po:3: a string that does not end with a quote"_qs},
        {"msgstr \"b\"\n", u"bad.po:1: msgstr without msgid"_qs},
        {"msgid \"a\"\nmsgtxt \"b\"\n", u"bad.po:2: unknown keyword msgtxt"_qs},
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=NO-SUCH\\n\"\nmsgid \"a\"\nmsgstr \"b\"\n",
         u"the header names the charset NO-SUCH, which is not known"_qs},
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString path = write(QStringLiteral("bad.po"), text);
        // Only EGettextError is caught, so any other exception escapes and fails the test.
        try {
            readPo(path);
            ADD_FAILURE() << "read without error";
        } catch (const EGettextError &error) {
            EXPECT_TRUE(error.Message().contains(message)) << error.Message().toStdString();
        }
    }
}

TEST_F(GettextTest, AnMoFileReadsInEitherByteOrder)
{
    // The catalogue mixes entries the reader must treat differently: the header, a message with a
    // context before the \x04 separator, a plural whose forms are split by NUL, an empty
    // translation, and non-ASCII UTF-8 text.
    const std::vector<std::pair<QByteArray, QByteArray>> messages = {
        {"", "Language: de\nContent-Type: text/plain; charset=UTF-8\n"},
        {"Cancel", "Abbrechen"},
        {"menu\x04" "File", "Datei"},
        {QByteArray("One file\0%d files", 17), QByteArray("Eine Datei\0%d Dateien", 21)},
        {"Untranslated", ""},
        {"Stra\xc3\x9f" "e", "Stra\xc3\x9f" "e"},
    };
    // Both byte orders must give exactly the same catalogue.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const QString path = write(QStringLiteral("de.mo"), moFile(messages, bigEndian));
        // The file must be recognised as MO before it is read.
        ASSERT_TRUE(stIsMoFile(path));
        Messages read;
        const TstGettextCatalog catalog = stReadMoFile(path, [&](const QString &s, const QString &t) { read.emplace_back(s, t); });
        EXPECT_EQ(catalog.Language, u"de"_qs);
        // The header and the untranslated entry are not handed out, the context is dropped, and
        // the plural gives only its first forms.
        EXPECT_EQ(read, (Messages{{u"Cancel"_qs, u"Abbrechen"_qs},
                                  {u"File"_qs, u"Datei"_qs},
                                  {u"One file"_qs, u"Eine Datei"_qs},
                                  {u"Straße"_qs, u"Straße"_qs}}));
    }
}

TEST_F(GettextTest, AnMoFileWhoseTablesLieOutsideItIsRefused)
{
    // Two messages, so the originals table sits at 28, the translations table at 44 and the data
    // at 60.
    QByteArray mo = moFile({{"", "Language: de\n"}, {"Cancel", "Abbrechen"}}, false);
    // Cutting 5 bytes leaves the last translation's recorded length running past the new end.
    const QByteArray truncated = mo.left(mo.size() - 5);
    QByteArray farString = mo;
    // 28 + 8 + 4 is the offset word of the second originals entry, "Cancel". 0x7fffffff points far
    // beyond the file.
    qToLittleEndian<uint32_t>(0x7fffffff, farString.data() + 28 + 8 + 4); // the second text's offset
    QByteArray manyMessages = mo;
    // Offset 8 holds the message count. 0x10000000 is 268435456 messages, whose tables would need
    // far more bytes than the file has.
    qToLittleEndian<uint32_t>(0x10000000, manyMessages.data() + 8);
    // The last case is four bytes, the magic number in little-endian order and nothing after it.
    for (const auto &[bytes, reason] : {std::pair{truncated, u"reaches beyond the file's end"_qs},
                                        std::pair{farString, u"reaches beyond the file's end"_qs},
                                        std::pair{manyMessages, u"the tables of 268435456 messages"_qs},
                                        std::pair{QByteArray("\xde\x12\x04\x95", 4), u"ends inside its header"_qs}}) {
        SCOPED_TRACE(reason.toStdString());
        const QString path = write(QStringLiteral("bad.mo"), bytes);
        try {
            // The callback discards the messages, because only whether reading throws matters
            // here.
            stReadMoFile(path, [](const QString &, const QString &) {});
            ADD_FAILURE() << "read without error";
        } catch (const EGettextError &error) {
            EXPECT_TRUE(error.Message().contains(reason)) << error.Message().toStdString();
        }
    }
}
