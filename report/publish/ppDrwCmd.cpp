#include "report/publish/ppDrwCmd.h"

#include "report/publish/ppDrwCmdPage.h"

#include <QPicture>

#include <cmath>

namespace {

// Stored values are the same when they read back the same: a not-a-number value is one value
// (QVariant, like the number type, holds it unequal to itself, so a page with one would never
// equal its own copy).
bool sameValue(const QVariant &a, const QVariant &b)
{
    const int type = a.metaType().id();
    if ((type == QMetaType::Double || type == QMetaType::Float) && type == b.metaType().id()
        && std::isnan(a.toDouble()) && std::isnan(b.toDouble()))
        return true;
    return a == b;
}

} // namespace

TppDrawCommand::TppDrawCommand(plat::Component *owner) : TppRelative(owner) {}

TppDrawCommand::~TppDrawCommand()
{
    BeforeDestruction();
}

void TppDrawCommand::Destroying()
{
    // A command is only freed by whoever holds it: its page (which unfiles it first) or the
    // caller a page handed it back to. Either way it is on no page by now.
    FPage = nullptr;
    TppRelative::Destroying();
}

std::unique_ptr<QPicture> TppDrawCommand::AsMetaFile() const
{
    return nullptr;
}

bool TppDrawCommand::Draw(TppDrawDevice *aDevice)
{
    return aDevice ? aDevice->Draw(this) : false;
}

bool TppDrawCommand::EqualTo(const TppDrawCommand &aDrawCommand) const
{
    return FLeft == aDrawCommand.FLeft && FHeight == aDrawCommand.FHeight && FTop == aDrawCommand.FTop
        && FWidth == aDrawCommand.FWidth && FDisplayFormat == aDrawCommand.FDisplayFormat
        && FDataType == aDrawCommand.FDataType && sameValue(FValue, aDrawCommand.FValue);
}

void TppDrawCommand::Assign(const plat::Persistent &Source)
{
    const auto *source = dynamic_cast<const TppDrawCommand *>(&Source);
    if (!source)
        throw plat::AssignError(Source.ClassName(), ClassName());
    if (source == this)
        return;
    SetTag(source->Tag());
    FBand = source->FBand;
    FBorder.Assign(source->FBorder);
    FClickable = source->FClickable;
    FDataType = source->FDataType;
    FDisplayFormat = source->FDisplayFormat;
    FExpansionKey = source->FExpansionKey;
    FLeft = source->FLeft;
    FHeight = source->FHeight;
    FTop = source->FTop;
    FWidth = source->FWidth;
    OnClick = source->OnClick;
    FRedrawPage = source->FRedrawPage;
    FValue = source->FValue;
}

std::unique_ptr<TppDrawCommand> TppDrawCommand::SetPage(TppPage *aPage)
{
    if (aPage == FPage)
        return nullptr;
    if (!FPage)
        throw EFolvaneError(QStringLiteral("A draw command on no page is added with TppPage::AddDrawCommand"));
    std::unique_ptr<TppDrawCommand> self = FPage->RemoveDrawCommand(this);
    if (!aPage)
        return self;
    aPage->AddDrawCommand(std::move(self));
    return nullptr;
}

void TppDrawCommand::SetParent(TppRelative *parent)
{
    auto *page = dynamic_cast<TppPage *>(parent);
    if (!page)
        throw EFolvaneError(QStringLiteral("A draw command can only be put on a page"));
    (void)SetPage(page);
}

void TppDrawCommand::DoOnClick()
{
    if (OnClick)
        OnClick(this);
}
