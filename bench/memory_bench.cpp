// The translation memory's lookup over a generated memory of 1,000,000 units (or --units N), as
// the window and `fvlang suggest` run it: each of 1,000 queries (--queries) is the English text
// of a random unit. Prints the lookup's mean and 95th percentile beside the exhaustive pass a
// memory without index runs (reading every English text from the database and scoring it, timed
// over --scan-queries of the queries), their ratio (goal: at most 1/50, and p95 below 20 ms), and
// how many queries give the same top five as scoring every unit (goal: at least 99 %).
//
// The memory is generated from the English texts of the machine's German catalogues
// (/usr/share/locale/de/LC_MESSAGES/*.mo): each unit is one of them as it is or changed the way
// real texts differ (a word replaced, added or dropped, letter case, an accelerator, trailing
// punctuation), so near matches are as common as in a real memory.
//
//   memory_bench [--server] [--units N] [--queries N] [--scan-queries N] [--database FILE] [--show]
//
// --database FILE keeps the generated memory in FILE, and a later run with the same --units
// takes it from there instead of generating it again. --show prints each query whose top five
// differ, with the exhaustive pass's five beside the lookup's.
//
// --server works on the PostgreSQL database named in FV_PG_SETTING (scripts/test-env.sh starts
// one), which must hold no tables; otherwise on a new file in a temporary folder.
#include "translator/stGettextFile.h"
#include "translator/stMemory.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const QString language = QStringLiteral("lgGerman");

struct Scored {
    int score;
    QString source;
    bool operator==(const Scored &) const = default;
};

bool before(const Scored &a, const Scored &b)
{
    return a.score != b.score ? a.score > b.score : a.source < b.source;
}

QStringList catalogueTexts()
{
    QSet<QString> seen;
    QStringList texts;
    const QDir folder(QStringLiteral("/usr/share/locale/de/LC_MESSAGES"));
    for (const QString &name : folder.entryList({QStringLiteral("*.mo")}, QDir::Files)) {
        try {
            stReadMoFile(folder.filePath(name), [&](const QString &source, const QString &) {
                if (source.size() <= 150 && !seen.contains(source)) {
                    seen.insert(source);
                    texts << source;
                }
            });
        } catch (const EGettextError &error) {
            std::fprintf(stderr, "skipped: %s\n", qPrintable(error.Message()));
        }
    }
    texts.sort();
    return texts;
}

// One text changed as texts of one program differ from another's.
QString changed(const QString &text, const QStringList &words, std::mt19937 &random)
{
    QStringList parts = text.split(u' ');
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int e = 0; e < edits; ++e) {
        const auto at = std::uniform_int_distribution<qsizetype>(0, parts.size() - 1)(random);
        const QString word = words.at(std::uniform_int_distribution<qsizetype>(0, words.size() - 1)(random));
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0: case 1: parts[at] = word; break;
        case 2: parts.insert(at, word); break;
        case 3: if (parts.size() > 1) parts.removeAt(at); break;
        case 4: parts[at] = random() % 2 ? parts[at].toUpper() : parts[at].toLower(); break;
        default: parts[at].prepend(u'&'); break;
        }
    }
    QString out = parts.join(u' ');
    if (random() % 5 == 0)
        out += QStringList{QStringLiteral("."), QStringLiteral("..."), QStringLiteral(":"), QStringLiteral("!")}.at(random() % 4);
    return out;
}

// The exhaustive reference: every English text of the memory scored against the query, each
// prepared once (its key and folded form), so the texts that cannot reach the offered score are
// passed over by their length alone; the top `count` as Suggest orders them, a text counted once
// per distinct translation.
struct Prepared {
    QString source;
    QString key;
    QString folded;
    int units;
};

std::vector<Scored> exhaustive(const QString &query, const std::vector<Prepared> &texts, int count)
{
    const QString key = stMatchKey(query);
    const QString folded = stMatchFolded(query);
    std::vector<Scored> found;
    for (const Prepared &t : texts) {
        int score = 0;
        if (t.key == key) {
            score = stScoreMatch(query, t.source).Score;
        } else {
            const auto shorter = std::min(folded.size(), t.folded.size());
            const auto longer = std::max(folded.size(), t.folded.size());
            if (10 * shorter < 7 * longer)
                continue;
            score = stNearScore(folded, t.folded, TstMemoryMinScore);
        }
        if (score >= TstMemoryMinScore)
            for (int u = 0; u < t.units; ++u)
                found.push_back({score, t.source});
    }
    std::sort(found.begin(), found.end(), before);
    if (found.size() > static_cast<size_t>(count))
        found.resize(static_cast<size_t>(count));
    return found;
}

// The pass a memory without index makes for one query: every English text read from the
// database and scored.
class ScanScorer final : public plat::db::RowReceiver {
public:
    explicit ScanScorer(const QString &query) : FQuery(query) {}
    void describe(const plat::db::StatementResult &) override {}
    void row(const plat::db::StoredCell *cells, int) override
    {
        const QString source = QString::fromUtf8(cells[0].data, cells[0].size);
        const int score = stScoreMatch(FQuery, source, TstMemoryMinScore).Score;
        if (score >= TstMemoryMinScore)
            FFound.push_back({score, source});
    }
    std::vector<Scored> FFound;

private:
    QString FQuery;
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const bool server = args.contains(QStringLiteral("--server"));
    const int unitCount = option(QStringLiteral("--units"), 1000000);
    const int queryCount = option(QStringLiteral("--queries"), 1000);
    const int scanCount = option(QStringLiteral("--scan-queries"), 20);

    const QStringList texts = catalogueTexts();
    if (texts.isEmpty()) {
        std::fprintf(stderr, "memory_bench: no German catalogues in /usr/share/locale/de/LC_MESSAGES\n");
        return 1;
    }
    QStringList words;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString &text : texts)
        for (const QRegularExpressionMatch &m : word.globalMatch(text))
            words << m.captured(0);
    std::mt19937 random(1);
    std::vector<QString> sources;
    sources.reserve(static_cast<size_t>(unitCount));
    for (int i = 0; i < unitCount; ++i) {
        const QString &base = texts.at(std::uniform_int_distribution<qsizetype>(0, texts.size() - 1)(random));
        sources.push_back(random() % 10 < 3 ? base : changed(base, words, random));
    }

    QTemporaryDir dir;
    const qsizetype keptAt = args.indexOf(QStringLiteral("--database"));
    const QString kept = !server && keptAt >= 0 && keptAt + 1 < args.size() ? args.at(keptAt + 1) : QString();
    const bool reuse = !kept.isEmpty() && QFile::exists(kept);
    const QString setting = server ? qEnvironmentVariable("FV_PG_SETTING") : !kept.isEmpty() ? kept : dir.filePath(QStringLiteral("memory.mdb"));
    if (setting.isEmpty()) {
        std::fprintf(stderr, "memory_bench: --server needs FV_PG_SETTING (run it through scripts/test-env.sh)\n");
        return 1;
    }
    plat::db::Connection connection;
    if (reuse) {
        connection.open(setting);
    } else {
        connection.open(setting, plat::db::Connection::OpenMode::CreateNew);
        plat::db::fvlang::createSchema(connection);
    }
    TstTranslationMemory memory(connection);
    QElapsedTimer timer;
    timer.start();
    TstMemoryImport imported;
    if (reuse)
        imported.Added = connection.select(QStringLiteral("SELECT COUNT(*) FROM \"fvMemoryUnit\"")).rows.front().at(0).toLongLong();
    else
        imported = memory.Import([&](const TstTranslationMemory::UnitSink &sink) {
            for (size_t i = 0; i < sources.size(); ++i)
                sink({sources[i], language, QStringLiteral("t%1").arg(i), QStringLiteral("generated"), std::nullopt, 0});
        });
    std::printf("%s: %lld units from %lld catalogue texts imported in %.1f s\n", server ? "PostgreSQL" : "SQLite",
                static_cast<long long>(imported.Added), static_cast<long long>(texts.size()), timer.elapsed() / 1000.0);

    std::vector<QString> queries;
    for (int q = 0; q < queryCount; ++q)
        queries.push_back(sources[std::uniform_int_distribution<size_t>(0, sources.size() - 1)(random)]);

    std::vector<double> lookups;
    std::vector<std::vector<Scored>> answers;
    for (const QString &query : queries) {
        timer.restart();
        const std::vector<TstMemoryMatch> matches = memory.Suggest(query, language);
        lookups.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        std::vector<Scored> answer;
        for (const TstMemoryMatch &m : matches)
            answer.push_back({m.Score.Score, m.Unit.Source});
        answers.push_back(answer);
    }

    std::vector<double> scans;
    for (int q = 0; q < std::min(scanCount, queryCount); ++q) {
        timer.restart();
        ScanScorer scan(queries[static_cast<size_t>(q)]);
        connection.selectInto(QStringLiteral("SELECT \"Source\" FROM \"fvMemoryText\""), {}, scan);
        std::sort(scan.FFound.begin(), scan.FFound.end(), before);
        scans.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    std::vector<Prepared> prepared;
    for (const plat::db::ResultRow &row :
         connection.select(QStringLiteral("SELECT x.\"Source\", COUNT(*) FROM \"fvMemoryText\" x JOIN \"fvMemoryUnit\" u "
                                          "ON u.\"TextID\" = x.\"TextID\" GROUP BY x.\"TextID\", x.\"Source\""))
             .rows) {
        const QString source = row.at(0).toString();
        prepared.push_back({source, stMatchKey(source), stMatchFolded(source), row.at(1).toInt()});
    }
    int agreeing = 0;
    for (size_t q = 0; q < queries.size(); ++q) {
        const std::vector<Scored> expected = exhaustive(queries[q], prepared, 5);
        if (expected == answers[q]) {
            ++agreeing;
        } else if (args.contains(QStringLiteral("--show"))) {
            std::printf("differs: %s\n", qPrintable(queries[q]));
            for (size_t i = 0; i < std::max(expected.size(), answers[q].size()); ++i)
                std::printf("  %3d %-60s | %3d %s\n", i < expected.size() ? expected[i].score : 0,
                            i < expected.size() ? qPrintable(expected[i].source) : "", i < answers[q].size() ? answers[q][i].score : 0,
                            i < answers[q].size() ? qPrintable(answers[q][i].source) : "");
        }
    }

    double lookupMean = 0;
    for (double v : lookups)
        lookupMean += v / static_cast<double>(lookups.size());
    double scanMean = 0;
    for (double v : scans)
        scanMean += v / static_cast<double>(scans.size());
    std::printf("lookup: mean %.2f ms, p50 %.2f ms, p95 %.2f ms, max %.2f ms over %zu queries (goal: p95 < 20 ms)\n", lookupMean,
                percentile(lookups, 0.5), percentile(lookups, 0.95), percentile(lookups, 1.0), lookups.size());
    std::printf("exhaustive pass (every English text read and scored): mean %.1f ms over %zu queries\n", scanMean, scans.size());
    std::printf("lookup / exhaustive pass: %.4f (1/%.0f; goal: at most 1/50)\n", lookupMean / scanMean, scanMean / lookupMean);
    std::printf("top five as scoring every unit: %d of %zu queries, %.1f %% (goal: at least 99 %%)\n", agreeing, queries.size(),
                100.0 * agreeing / static_cast<double>(queries.size()));
    return 0;
}
