#pragma once
// How alike two English texts are, for the translation memory: a score from 0 to 100 that
// translation tools show beside a suggestion. 100 means the same text. 90 to 99 means the same
// text but for details a translator fixes in passing, each subtracting a little: the accelerator
// "&" (1), letter case (2), trailing punctuation and blanks (3) and the names inside <placeholders>
// (4). Anything else is a real difference: the score is the share of characters that survive
// the character edit distance (insertions, deletions, substitutions of UTF-16 units, letter case
// and accelerators not counted), at most 89, so a real difference never ranks above a text that
// differs only in such details. Suggestions are offered from TstMemoryMinScore on.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

inline constexpr int TstMemoryMinScore = 70;

// What sets a 90-99 match apart from its query (flags of TstMatch::Differences).
enum TstMatchDifference : uint8_t {
    mdAccelerator = 1,
    mdLetterCase = 2,
    mdPunctuation = 4,
    mdPlaceholders = 8,
    mdWording = 16 // a real difference: the score comes from the edit distance
};

struct TstMatchScore {
    int Score = 0;
    uint8_t Differences = 0; // TstMatchDifference flags; 0 for the same text
};

// The score of `candidate` as a match for `query`. Texts whose score cannot reach `minScore`
// give a score below it without the full edit distance being worked out (the bound makes a
// lookup over many candidates cheap); minScore 0 scores exactly.
TstMatchScore stScoreMatch(const QString &query, const QString &candidate, int minScore = 0);

// What the score is made of, for a scorer that prepares each text once (a scan over many):
// texts with equal keys are the same but for details (scores 90 to 100); any others score
// stNearScore of their folded forms, which needs the shorter folded form to be at least 70 %
// of the longer one's length to reach TstMemoryMinScore.
QString stMatchKey(const QString &text);
QString stMatchFolded(const QString &text);
int stNearScore(QStringView foldedA, QStringView foldedB, int minScore = 0);

// The words of `other` that `text` lacks, as (start, length) ranges of `other` in text order:
// what the suggestions pane marks in a match's English. Words are runs of letters and digits,
// every other character but a blank is a word of its own; an accelerator mark is no part of a
// word. Words are compared exactly, so a word in other letter case is marked.
QList<QPair<qsizetype, qsizetype>> stDifferingWords(const QString &text, const QString &other);

// The differences as a short text for people: "letter case, accelerator"; empty for none.
QString stMatchDifferenceText(uint8_t differences);

// The edit distance of two texts, or any value above `limit` once it is sure to exceed it.
int stEditDistance(QStringView a, QStringView b, int limit);
