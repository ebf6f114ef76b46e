/*
 * Shows translation-memory suggestions as a title label above five rich-text line labels in a
 * vertical layout. Show rewrites the title and every line on each call, so the pane holds no state
 * of its own between calls. Each line's English is built by `marked`, which highlights the given
 * ranges.
 */
#include "translator/window/stSuggestionsPane.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The English text as rich text, the ranges marked.
QString marked(const QString &text, const QList<QPair<qsizetype, qsizetype>> &ranges)
{
    QString html;
    qsizetype at = 0;
    // Ranges must be in ascending order and must not overlap. Each piece is escaped on its own, so
    // the offsets stay in plain-text positions; e.g. "Open file" with (5,4) gives "Open " and then
    // "file" highlighted.
    for (const auto &[start, length] : ranges) {
        html += text.mid(at, start - at).toHtmlEscaped();
        html += QStringLiteral("<span style=\"background-color:#ffe08a; color:#000000\">") + text.mid(start, length).toHtmlEscaped()
            + QStringLiteral("</span>");
        at = start + length;
    }
    return html + text.mid(at).toHtmlEscaped();
}

} // namespace

TstSuggestionsPane::TstSuggestionsPane(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 4);
    layout->setSpacing(1);
    lblTitle = new QLabel(this);
    lblTitle->setTextFormat(Qt::PlainText);
    layout->addWidget(lblTitle);
    for (QLabel *&line : lines) {
        line = new QLabel(this);
        line->setTextFormat(Qt::RichText);
        line->setTextInteractionFlags(Qt::NoTextInteraction);
        layout->addWidget(line);
    }
    // With no suggestions, no problem and no lookup running, the title reads "Suggestions: none"
    // and every line is cleared.
    Show({}, {}, false);
}

void TstSuggestionsPane::Show(const std::vector<TstSuggestionsController::TstSuggestion> &suggestions, const QString &problem,
                              bool looking)
{
    // A problem message wins over the "looking" state, which in turn wins over an empty list.
    if (!problem.isEmpty())
        lblTitle->setText(QStringLiteral("Suggestions: ") + problem);
    else if (looking)
        lblTitle->setText(QStringLiteral("Suggestions: looking..."));
    else if (suggestions.empty())
        lblTitle->setText(QStringLiteral("Suggestions: none"));
    else
        lblTitle->setText(suggestions.size() == 1 ? QStringLiteral("Suggestion (Ctrl+1 puts it into the edit box):")
                                                  : QStringLiteral("Suggestions (Ctrl+1 to Ctrl+%1 put one into the edit box):")
                                                        .arg(suggestions.size()));
    for (int i = 0; i < Lines; ++i) {
        // Lines past the current count are cleared so that suggestions from an earlier call do not
        // linger.
        if (i >= static_cast<int>(suggestions.size())) {
            lines[i]->clear();
            continue;
        }
        const TstSuggestionsController::TstSuggestion &s = suggestions[static_cast<size_t>(i)];
        const QString score = s.Differences.isEmpty() ? QString::number(s.Score)
                                                      : QStringLiteral("%1 (%2)").arg(s.Score).arg(s.Differences.toHtmlEscaped());
        // After %1 is filled, the multi-argument arg fills %2 to %5 in one pass, so a "%" inside a
        // translation is never substituted. The output of `marked` is already escaped.
        lines[i]->setText(QStringLiteral("<b>Ctrl+%1</b>&nbsp;&nbsp;%2&nbsp;&nbsp;<b>%3</b>&nbsp;&nbsp;"
                                         "<span style=\"color:#606060\">%4: %5</span>")
                              .arg(i + 1)
                              .arg(score, s.Translation.toHtmlEscaped(), s.Origin.toHtmlEscaped(), marked(s.English, s.Differing)));
    }
}
