// A text's hyperlink: the link set by hand, the web or e-mail address found in the text itself,
// and the redraw when a link appears or goes.
#include "report/model/ppCtrlsText.h"

namespace {
// Whether the text holds "://"; found through its colons, which plain texts rarely have.
bool containsSchemeSeparator(const QString &text)
{
    for (qsizetype at = text.indexOf(QLatin1Char(':')); at >= 0; at = text.indexOf(QLatin1Char(':'), at + 1))
        if (QStringView(text).mid(at + 1, 2) == QLatin1String("//"))
            return true;
    return false;
}
} // namespace

QString TppCustomText::DetectHyperlink(const QString &text)
{
    // Every printed text passes here: the prefixes are compared regardless of case in place.
    const auto startsWith = [&text](QLatin1String prefix) { return text.startsWith(prefix, Qt::CaseInsensitive); };
    // A text that already is a link stays as it is: "mailto:" is never doubled, and a web address
    // with "@" in its path is not taken for an e-mail address.
    if (startsWith(QLatin1String("MAILTO:")) || containsSchemeSeparator(text))
        return text;
    if (startsWith(QLatin1String("HTTP://")) || startsWith(QLatin1String("WWW.")))
        return text;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at >= 0 && at < text.lastIndexOf(QLatin1Char('.')))
        return QStringLiteral("mailto:") + text;
    return {};
}

void TppCustomText::restyleFont(bool hadLink)
{
    // The drawn font is derived from the stored one (GetFont), so only a change of presence
    // needs a redraw.
    const bool hasLink = FHyperlinkEnabled && !GetEffectiveHyperlink().isEmpty();
    // During a run the drawn font follows by itself; the report is not reset for it.
    if (hasLink != hadLink && !IsLoading() && !Printing())
        Changed();
}

void TppCustomText::CheckHyperlink(const QString &text)
{
    if (!FHyperlinkEnabled || IsLoading())
        return;
    SetDetectedHyperlink(DetectHyperlink(text));
}

void TppCustomText::SetDetectedHyperlink(const QString &link)
{
    if (!FHyperlinkEnabled || IsLoading())
        return;
    const bool hadLink = !GetEffectiveHyperlink().isEmpty();
    FHyperlinkAuto = link;
    restyleFont(hadLink);
}

void TppCustomText::SetHyperlink(const QString &link)
{
    const bool hadLink = FHyperlinkEnabled && !GetEffectiveHyperlink().isEmpty();
    const QString detected = DetectHyperlink(link);
    FHyperlink = detected.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) ? detected : link;
    restyleFont(hadLink);
}

void TppCustomText::SetHyperlinkEnabled(bool value)
{
    const bool hadLink = FHyperlinkEnabled && !GetEffectiveHyperlink().isEmpty();
    FHyperlinkEnabled = value;
    restyleFont(hadLink);
}

void TppCustomText::SetHyperlinkColor(plat::Color color)
{
    FHyperlinkColor = color;
    if (!IsLoading())
        Changed();
}
