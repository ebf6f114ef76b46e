// A small report-like tree for the component tree and streaming tests: a root, bands on it and
// labels and shapes on the bands, all registered with the class registry with a few properties
// of each kind.
#pragma once

#include "report/base/ppRelatv.h"

#include "platform/streaming/ClassRegistry.h"

#include <QStringList>

// As in each class here, the destructor calls BeforeDestruction from the most-derived class, so it
// runs while this class's own fields still exist.
class TtsReport : public TppRelative {
public:
    using TppRelative::TppRelative;
    ~TtsReport() override { BeforeDestruction(); }
    // Field defaults match the defaults given when the classes are registered (Units utInches;
    // Caption, Visible, Anchors and TextAlignment on the label), so a new object already holds its
    // registered defaults.
    int32_t FmmWidth = 0;
    TppUnitType FUnits = utInches;
};

class TtsBand : public TppRelative {
public:
    using TppRelative::TppRelative;
    ~TtsBand() override { BeforeDestruction(); }
    int32_t FmmHeight = 0;
};

class TtsLabel : public TppRelative {
public:
    using TppRelative::TppRelative;
    ~TtsLabel() override { BeforeDestruction(); }
    QString FCaption = QStringLiteral("Label");
    bool FVisible = true;
    float FLeft = 0;
    int FAnchors = 0b01;
    QStringList FLines;
    QByteArray FData;
    // Not owned. It points to another label, and SetBuddy and Notify together reset it to null
    // when that label is removed.
    TtsLabel *FBuddy = nullptr;
    TppTextAlignment FAlignment = taLeftJustified;
    // Clears the buddy when it goes.
    void Notify(TppCommunicator *sender, TppOperationType operation) override
    {
        // A removal sent by the buddy means the buddy is going, so the pointer is cleared rather
        // than left dangling; the base Notify still runs for TppRelative's own handling.
        if (operation == ppopRemove && sender == FBuddy)
            FBuddy = nullptr;
        TppRelative::Notify(sender, operation);
    }
    // Drops the notify link to the old buddy before linking the new one, so only the current
    // buddy's removal clears the field. Passing null just unlinks. Registration uses this as the
    // Buddy reference setter, so a buddy set that way is linked too.
    void SetBuddy(TtsLabel *buddy)
    {
        if (FBuddy)
            RemoveNotify(FBuddy);
        FBuddy = buddy;
        if (FBuddy)
            AddNotify(FBuddy);
    }
};

class TtsShape : public TppRelative {
public:
    using TppRelative::TppRelative;
    ~TtsShape() override { BeforeDestruction(); }
};

inline void RegisterTreeFixtureClasses()
{
    // Called before the builders below, each of which names TppRelative as its parent class.
    ppRegisterRelativeClasses();
    // The UserName properties go through TppCommunicator's own getter and setter, so they read and
    // write the same name that Place assigns. TtsReport registers none.
    const QString userName = QStringLiteral("UserName");
    plat::ClassBuilder<TtsReport>(QStringLiteral("TtsReport"), QStringLiteral("TppRelative"))
        .Integer(QStringLiteral("mmWidth"), [](const TtsReport &r) { return r.FmmWidth; },
                 [](TtsReport &r, int32_t v) { r.FmmWidth = v; })
        .Enum(QStringLiteral("Units"), ppUnitTypeNames(),
              [](const TtsReport &r) { return r.FUnits; }, [](TtsReport &r, TppUnitType u) { r.FUnits = u; },
              std::optional(utInches))
        .Register();
    plat::ClassBuilder<TtsBand>(QStringLiteral("TtsBand"), QStringLiteral("TppRelative"))
        .String(userName, &TppCommunicator::GetUserName, &TppCommunicator::SetUserName)
        .Integer(QStringLiteral("mmHeight"), [](const TtsBand &b) { return b.FmmHeight; },
                 [](TtsBand &b, int32_t v) { b.FmmHeight = v; })
        .Register();
    // The label registers one property of each kind the builder offers here (String, Boolean,
    // Float, Set, Strings, Binary, Enum, Reference), giving the streaming tests every kind on a
    // single class.
    plat::ClassBuilder<TtsLabel>(QStringLiteral("TtsLabel"), QStringLiteral("TppRelative"))
        .String(userName, &TppCommunicator::GetUserName, &TppCommunicator::SetUserName)
        .String(QStringLiteral("Caption"), [](const TtsLabel &l) { return l.FCaption; },
                [](TtsLabel &l, const QString &v) { l.FCaption = v; }, QStringLiteral("Label"))
        .Boolean(QStringLiteral("Visible"), [](const TtsLabel &l) { return l.FVisible; },
                 [](TtsLabel &l, bool v) { l.FVisible = v; }, true)
        .Float(QStringLiteral("Left"), [](const TtsLabel &l) { return l.FLeft; }, [](TtsLabel &l, float v) { l.FLeft = v; })
        .Set(QStringLiteral("Anchors"), {"atLeft", "atTop", "atRight", "atBottom"},
             [](const TtsLabel &l) { return l.FAnchors; }, [](TtsLabel &l, int v) { l.FAnchors = v; }, 0b01)
        .Strings(QStringLiteral("Lines"), [](const TtsLabel &l) { return l.FLines; },
                 [](TtsLabel &l, const QStringList &v) { l.FLines = v; })
        .Binary(QStringLiteral("Data"), [](const TtsLabel &l) { return l.FData; },
                [](TtsLabel &l, const QByteArray &v) { l.FData = v; })
        .Enum(QStringLiteral("TextAlignment"), ppTextAlignmentNames(),
              [](const TtsLabel &l) { return l.FAlignment; },
              [](TtsLabel &l, TppTextAlignment a) { l.FAlignment = a; }, std::optional(taLeftJustified))
        .Reference<TtsLabel>(QStringLiteral("Buddy"), [](const TtsLabel &l) { return l.FBuddy; }, &TtsLabel::SetBuddy)
        .Register();
    plat::ClassBuilder<TtsShape>(QStringLiteral("TtsShape"), QStringLiteral("TppRelative"))
        .String(userName, &TppCommunicator::GetUserName, &TppCommunicator::SetUserName)
        .Register();
}

// Puts a component on a band as the report container does: a component without a user name gets
// a unique one.
template <class T>
T *Place(TppRelative &band, std::unique_ptr<T> component)
{
    // The band takes ownership through Add and hands back a raw pointer. A name that is already
    // set is kept; only an empty one is replaced by GetUniqueUserName.
    T *placed = band.Add(std::move(component));
    if (placed->GetUserName().isEmpty())
        placed->SetUserName(placed->GetUniqueUserName(placed));
    return placed;
}
