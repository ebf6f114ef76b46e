/*
 * Scores how close a memory text is to a query. Identical texts score 100. Texts whose shapes
 * agree up to letter case, with accelerators, trailing marks and placeholder names set aside,
 * score 100 less a penalty for each kind of difference, flagged in Differences. All other texts
 * get a wording score from a bounded edit distance, at most 89, so any shape match, which scores
 * at least 90, outranks them. stDifferingWords marks which words of a text differ from another
 * text.
 */
#include "translator/stMemoryScore.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// The text without its accelerator marks: a single "&" goes, "&&" (a literal ampersand) stays
// as one "&".
QString withoutAccelerators(const QString &text)
{
    // For example, "Fish && &Chips" gives "Fish & Chips".
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                ++i;
            else
                continue;
        }
        out += text.at(i);
    }
    return out;
}

// Where the accelerator sits: the position of the marked character in the text without marks,
// -1 when there is none.
qsizetype acceleratorPosition(const QString &text)
{
    qsizetype plain = 0;
    // `plain` counts the characters of the unmarked text, so "&&x&y" returns 2, the position of y
    // in "&xy".
    for (qsizetype i = 0; i < text.size(); ++i, ++plain) {
        if (text.at(i) != u'&')
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == u'&')
            ++i;
        else
            return plain;
    }
    return -1;
}

bool isTrailingMark(QChar c)
{
    return c.isSpace() || c == u'.' || c == u':' || c == u'!' || c == u'?' || c == u';' || c == u',' || c == u'\u2026';
}

struct Shape {
    QString body;      // without accelerators and trailing marks, placeholders as "<>"
    QString trailing;  // the trailing punctuation and blanks
    QStringList names; // placeholder names, in order
};

bool isNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

// A placeholder is "<" name ">", the name a letter then letters, digits and "_".
Shape shapeOf(const QString &text)
{
    Shape shape;
    QString plain = withoutAccelerators(text);
    // "Delete <name>?" gives body "Delete <>", trailing "?" and names {"name"}. A "<" that does
    // not open a complete name, as in "a < b", stays literal.
    qsizetype end = plain.size();
    while (end > 0 && isTrailingMark(plain.at(end - 1)))
        --end;
    shape.trailing = plain.mid(end);
    shape.body.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        if (plain.at(i) == u'<' && i + 1 < end && isNameStart(plain.at(i + 1))) {
            qsizetype close = i + 2;
            while (close < end && isNamePart(plain.at(close)))
                ++close;
            if (close < end && plain.at(close) == u'>') {
                shape.body += QStringLiteral("<>");
                shape.names << plain.mid(i + 1, close - i - 1);
                i = close;
                continue;
            }
        }
        shape.body += plain.at(i);
    }
    return shape;
}

} // namespace

int stEditDistance(QStringView a, QStringView b, int limit)
{
    // After the swap the shorter text is `a`, so the row holds n + 1 entries.
    if (a.size() > b.size())
        std::swap(a, b);
    const auto n = static_cast<int>(a.size());
    const auto m = static_cast<int>(b.size());
    // The difference in length alone needs at least m - n edits.
    if (m - n > limit)
        return limit + 1;
    // One row of the classic table, with the rows cut off once every entry exceeds the limit.
    std::vector<int> row(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        row[static_cast<size_t>(i)] = i;
    for (int j = 1; j <= m; ++j) {
        int diagonal = row[0];
        row[0] = j;
        int best = row[0];
        const QChar cb = b[j - 1];
        for (int i = 1; i <= n; ++i) {
            const int above = row[static_cast<size_t>(i)];
            const int cost = a[i - 1] == cb ? 0 : 1;
            const int value = std::min({above + 1, row[static_cast<size_t>(i) - 1] + 1, diagonal + cost});
            // `diagonal` keeps the previous row's entry before it is overwritten, ready for the
            // next column.
            diagonal = above;
            row[static_cast<size_t>(i)] = value;
            best = std::min(best, value);
        }
        // A row's minimum never falls in later rows, so once it is over the limit the distance is
        // too; with limit 2, "kitten" and "sitting" give 3.
        if (best > limit)
            return limit + 1;
    }
    return row[static_cast<size_t>(n)];
}

TstMatchScore stScoreMatch(const QString &query, const QString &candidate, int minScore)
{
    if (query == candidate)
        return {100, 0};
    const Shape q = shapeOf(query);
    const Shape c = shapeOf(candidate);
    // "&Open File..." against "Open file:" has bodies equal up to case and scores 100 - 1 - 2 - 3
    // = 94, flagged accelerator, letter case and punctuation.
    if (q.body.compare(c.body, Qt::CaseInsensitive) == 0) {
        TstMatchScore score{100, 0};
        if (acceleratorPosition(query) != acceleratorPosition(candidate)) {
            score.Score -= 1;
            score.Differences |= mdAccelerator;
        }
        if (q.body != c.body) {
            score.Score -= 2;
            score.Differences |= mdLetterCase;
        }
        if (q.trailing != c.trailing) {
            score.Score -= 3;
            score.Differences |= mdPunctuation;
        }
        if (q.names != c.names) {
            score.Score -= 4;
            score.Differences |= mdPlaceholders;
        }
        return score;
    }
    // Different wording is compared only after the accelerators are removed and the case is
    // folded.
    return {stNearScore(stMatchFolded(query), stMatchFolded(candidate), minScore), mdWording};
}

QString stMatchKey(const QString &text)
{
    return shapeOf(text).body.toCaseFolded();
}

QString stMatchFolded(const QString &text)
{
    return withoutAccelerators(text).toCaseFolded();
}

int stNearScore(QStringView a, QStringView b, int minScore)
{
    const auto longest = static_cast<int>(std::max(a.size(), b.size()));
    // Two empty texts score 0.
    if (longest == 0)
        return 0;
    // score = floor(100 * (longest - distance) / longest) >= minScore allows this many edits.
    const int limit = minScore <= 0 ? longest : (longest * (100 - minScore)) / 100;
    const int distance = stEditDistance(a, b, limit);
    // A cut-off comparison reports just under minScore, and never more than 89.
    const int score = distance > limit ? std::min(minScore - 1, 89) : (100 * (longest - distance)) / longest;
    return std::max(0, std::min(score, 89));
}

namespace {

struct Word {
    qsizetype start;
    qsizetype length;
    QString text; // without accelerator marks
};

std::vector<Word> wordsOf(const QString &text)
{
    std::vector<Word> words;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // A "&" outside a word is skipped like a blank, and one inside a run of letters or digits
        // stays in the word, so "&Save As" gives "Save" from 1, then "As". Any other character is
        // a word of its own.
        if (c.isSpace() || c == u'&') {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (c.isLetterOrNumber()) {
            while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == u'&'))
                ++end;
        }
        words.push_back({i, end - i, withoutAccelerators(text.mid(i, end - i))});
        i = end;
    }
    return words;
}

} // namespace

QList<QPair<qsizetype, qsizetype>> stDifferingWords(const QString &text, const QString &other)
{
    const std::vector<Word> a = wordsOf(text);
    const std::vector<Word> b = wordsOf(other);
    // The longest common subsequence of words; what of `other` is outside it differs.
    const size_t n = a.size();
    const size_t m = b.size();
    // common[i][j] is the length of the longest common subsequence of a[i..] and b[j..], filled
    // from the end.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = a[i].text == b[j].text ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    QList<QPair<qsizetype, qsizetype>> differing;
    size_t i = 0;
    size_t j = 0;
    while (j < m) {
        if (i < n && a[i].text == b[j].text) {
            ++i;
            ++j;
        } else if (i < n && common[i + 1][j] >= common[i][j + 1]) {
            ++i;
        } else {
            // The ranges are positions in `other` as given, with accelerator marks included.
            differing.append({b[j].start, b[j].length});
            ++j;
        }
    }
    return differing;
}

QString stMatchDifferenceText(uint8_t differences)
{
    QStringList parts;
    // The names come in a fixed order, whatever bits are set; 0 gives an empty text.
    if (differences & mdWording)
        parts << QStringLiteral("wording");
    if (differences & mdLetterCase)
        parts << QStringLiteral("letter case");
    if (differences & mdAccelerator)
        parts << QStringLiteral("accelerator");
    if (differences & mdPunctuation)
        parts << QStringLiteral("punctuation");
    if (differences & mdPlaceholders)
        parts << QStringLiteral("placeholders");
    return parts.join(QStringLiteral(", "));
}
