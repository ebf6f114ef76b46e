// The component tree: user names, notification links, the event channel and destruction.
#include "TreeFixture.h"

#include <gtest/gtest.h>

namespace {

class Tree : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTreeFixtureClasses();
        report = std::make_unique<TtsReport>(&form);
        band = report->Add(std::make_unique<TtsBand>(&form));
    }
    TtsLabel *label(const QString &userName = {})
    {
        auto l = std::make_unique<TtsLabel>(&form);
        if (!userName.isEmpty())
            l->SetUserName(userName);
        return Place(*band, std::move(l));
    }

    plat::Component form;
    std::unique_ptr<TtsReport> report;
    TtsBand *band = nullptr;
};

// Two labels made without a name get Label1 and Label2. Destroying the first frees Label1, so the
// next label takes that smaller free number, and only the one after it moves on to Label3.
TEST_F(Tree, LabelsAddedInCodeAreNumberedAndAFreedNumberIsGivenAgain)
{
    TtsLabel *first = label();
    TtsLabel *second = label();
    EXPECT_EQ(first->GetUserName(), QStringLiteral("Label1"));
    EXPECT_EQ(second->GetUserName(), QStringLiteral("Label2"));
    // RemoveChild hands back ownership of the label, and reset destroys it. Its name is released
    // only by that destruction or removal.
    band->RemoveChild(first).reset();
    EXPECT_EQ(label()->GetUserName(), QStringLiteral("Label1"));
    EXPECT_EQ(label()->GetUserName(), QStringLiteral("Label3"));
}

// A taken name that ends in a digit, such as Label2, is refused outright, and the label keeps
// Caption. A taken name without a trailing digit gets a number instead. The shapes at the end
// expect the taken Shape0 to become Shape01, with a 1 appended after the whole name.
TEST_F(Tree, ATakenNameEndingInADigitIsRefusedAndOtherTakenNamesGetANumber)
{
    label();
    label();
    TtsLabel *third = label(QStringLiteral("Caption"));
    third->SetUserName(QStringLiteral("Label2"));
    EXPECT_EQ(third->GetUserName(), QStringLiteral("Caption"));
    third->SetUserName(QStringLiteral("label2")); // letter case does not make it free
    EXPECT_EQ(third->GetUserName(), QStringLiteral("Caption"));
    third->SetUserName(QStringLiteral("Label")); // free: taken as it is
    EXPECT_EQ(third->GetUserName(), QStringLiteral("Label"));
    TtsLabel *fourth = label(QStringLiteral("Caption"));
    fourth->SetUserName(QStringLiteral("Label"));
    // Label1 and Label2 belong to the first two labels and Label to the third, so the base Label
    // plus the smallest free number gives Label3.
    EXPECT_EQ(fourth->GetUserName(), QStringLiteral("Label3"));
    fourth->SetUserName(QStringLiteral("9lives")); // not an identifier: ignored
    EXPECT_EQ(fourth->GetUserName(), QStringLiteral("Label3"));

    // Shapes go through the same naming as labels. The second shape asking for Shape0 is expected
    // to get the digit appended rather than be refused.
    TtsShape *shape = Place(*band, std::make_unique<TtsShape>(&form));
    shape->SetUserName(QStringLiteral("Shape0"));
    TtsShape *other = Place(*band, std::make_unique<TtsShape>(&form));
    other->SetUserName(QStringLiteral("Shape0"));
    EXPECT_EQ(other->GetUserName(), QStringLiteral("Shape01"));
}

// A name counts as taken whatever class holds it and in any letter case. Label1 is blocked by a
// shape and label2 by a label, so the first numbered default is Label3.
TEST_F(Tree, AUniqueNameIsNeverOneThatAnotherClassOrLetterCaseAlreadyHolds)
{
    TtsShape *shape = Place(*band, std::make_unique<TtsShape>(&form));
    shape->SetUserName(QStringLiteral("Label1"));
    TtsLabel *named = label(QStringLiteral("label2"));
    ASSERT_EQ(named->GetUserName(), QStringLiteral("label2"));
    // Label1 is a shape's, label2 is taken in other letter case (and counts as 2).
    EXPECT_EQ(label()->GetUserName(), QStringLiteral("Label3"));
    EXPECT_EQ(label()->GetUserName(), QStringLiteral("Label4"));
}

// The names in use are remembered between renames; whatever lets go of a name (a rename, a
// removal, a move to another owner) must make it free again, and a name held by an object of the
// owner outside the tree must still count.
TEST_F(Tree, NumberedNamesFollowEveryChangeOfWhoHoldsWhat)
{
    // Four labels all ask for Same. The first gets it unchanged and the others get Same1, Same2
    // and Same3 in order.
    std::vector<TtsLabel *> labels;
    for (int i = 0; i < 4; ++i)
        labels.push_back(label(QStringLiteral("Same")));
    // Reads the names in the current order of the vector. After the erase below, index 2 refers to
    // a different label than before.
    const auto names = [&] {
        QStringList all;
        for (TtsLabel *l : labels)
            all << l->GetUserName();
        return all;
    };
    EXPECT_EQ(names(), (QStringList{"Same", "Same1", "Same2", "Same3"}));

    labels[2]->SetUserName(QStringLiteral("Other")); // lets go of Same2
    // Renaming at index 2 released Same2, so the newly placed label gets that number back rather
    // than Same4.
    labels.push_back(label(QStringLiteral("Same")));
    EXPECT_EQ(labels.back()->GetUserName(), QStringLiteral("Same2"));

    band->RemoveChild(labels[1]).reset(); // frees Same1
    // Keeps the vector in step with the tree. Before the erase it held Same, Same1, Other, Same3
    // and Same2. After it, index 2 is the former Same3.
    labels.erase(labels.begin() + 1);
    labels[2]->SetUserName(QStringLiteral("same")); // was Same3: the smaller free number wins
    EXPECT_EQ(labels[2]->GetUserName(), QStringLiteral("same1"));
    labels[2]->SetUserName(QStringLiteral("Same")); // its own number is free for it
    EXPECT_EQ(labels[2]->GetUserName(), QStringLiteral("Same1"));

    // An object of the form outside the tree holds Same3, until it moves to another owner.
    TtsShape loose(&form);
    loose.SetUserName(QStringLiteral("Same3"));
    // Same, Same1, Same2 and (through loose) Same3 are held, so the next numbered name is Same4.
    EXPECT_EQ(label(QStringLiteral("Same"))->GetUserName(), QStringLiteral("Same4"));
    plat::Component elsewhere;
    loose.SetOwner(&elsewhere);
    // Once loose has a different owner, Same3 is free again and is handed out first. Same4 is
    // still held, so the label after that gets Same5.
    EXPECT_EQ(label(QStringLiteral("Same"))->GetUserName(), QStringLiteral("Same3"));
    EXPECT_EQ(label(QStringLiteral("Same"))->GetUserName(), QStringLiteral("Same5"));
}

// watcher is linked to the label with AddNotify and records only operations whose sender is that
// label. A rename that leaves the name equal must announce nothing.
TEST_F(Tree, UserNameChangesAreAnnouncedToPartners)
{
    TtsLabel *l = label();
    TtsShape watcher;
    std::vector<TppOperationType> heard;
    watcher.SetOnNotify([&](TppCommunicator *, TppCommunicator *sender, TppOperationType op) {
        if (sender == l)
            heard.push_back(op);
    });
    watcher.AddNotify(l);
    l->SetUserName(QStringLiteral("Title"));
    l->SetUserName(QStringLiteral("Title")); // no change, no announcement
    EXPECT_EQ(heard, std::vector<TppOperationType>{ppopUserNameChange});
}

// Until a user name is chosen, the user name tracks the platform name with its first two letters
// dropped. After SetUserName, later platform renames no longer change it.
TEST_F(Tree, DefaultUserNamesComeFromThePlatformName)
{
    auto l = std::make_unique<TtsLabel>(&form);
    l->SetName(QStringLiteral("tsLabel7"));
    EXPECT_EQ(l->GetUserName(), QStringLiteral("Label7")); // the class's two letters dropped
    l->SetName(QStringLiteral("tsLabel8"));
    EXPECT_EQ(l->GetUserName(), QStringLiteral("Label8")); // followed the platform name
    l->SetUserName(QStringLiteral("Total"));
    l->SetName(QStringLiteral("tsLabel9"));
    EXPECT_EQ(l->GetUserName(), QStringLiteral("Total")); // a chosen name stays

    // The label placed here holds Label3, so other's platform name Label3 cannot be used as its
    // user name. It gets the smallest free numbered name, Label1, instead.
    label(QStringLiteral("Label3"));
    auto other = std::make_unique<TtsLabel>(&form);
    other->SetName(QStringLiteral("Label3")); // no class prefix, and taken: a unique one instead
    EXPECT_EQ(other->GetUserName(), QStringLiteral("Label1"));

    // The report proposes tsLabel1 for l, not l's current platform name tsLabel9.
    EXPECT_EQ(report->GetValidName(l.get()), QStringLiteral("tsLabel1"));
}

// The lookup ignores letter case and crosses bands: from a label in one band it finds a shape in
// another, and vice versa. An unknown name gives nullptr.
TEST_F(Tree, FindUserObjectSearchesTheWholeTreeFromAnyObjectInIt)
{
    TtsLabel *l = label(QStringLiteral("Total"));
    TtsBand *second = report->Add(std::make_unique<TtsBand>(&form));
    TtsShape *shape = Place(*second, std::make_unique<TtsShape>(&form));
    EXPECT_EQ(shape->FindUserObject(QStringLiteral("TOTAL")), l);
    EXPECT_EQ(l->FindUserObject(shape->GetUserName()), shape);
    EXPECT_EQ(l->FindUserObject(QStringLiteral("Nobody")), nullptr);
}

// A listener that records what it received and can act on the channel while receiving.
class Listener : public TtsShape {
public:
    // Registers interest in StartPage, which is the event the Channel fixture sends. It also binds
    // the log that every listener shares.
    explicit Listener(std::vector<Listener *> &log) : FLog(log) { AddEvent(ppev::StartPage); }
    // Unregisters while the Listener part of the object is still whole, before the shape base is
    // torn down.
    ~Listener() override { BeforeDestruction(); }
    // Runs inside EventNotify, so a test can change registrations or destroy listeners in the
    // middle of a delivery.
    std::function<void()> OnReceive;
    QString Key;
    // The order key used to sort listeners on the channel. It is empty unless a test sets Key.
    QString EventOrder() const override { return Key; }
    // Logs the receipt before running the hook. That way a listener that changes the channel still
    // counts as having received the event. The call then falls through to the shape's own
    // handling.
    void EventNotify(TppCommunicator *sender, int id, TppParameterList *params) override
    {
        FLog.push_back(this);
        if (OnReceive)
            OnReceive();
        TtsShape::EventNotify(sender, id, params);
    }

private:
    // Refers to the fixture's log, which is declared before the listeners and so outlives each of
    // them.
    std::vector<Listener *> &FLog;
};

// Four listeners are registered with source in index order. source is declared first, so it is
// destroyed last and still exists when each listener unregisters itself.
class Channel : public ::testing::Test {
public:
    Channel()
    {
        for (auto &l : listeners) {
            l = std::make_unique<Listener>(log);
            source.AddEventNotify(l.get());
        }
    }
    // Clears the log and sends StartPage with source as its own sender. It returns the listeners
    // that received the event, in delivery order.
    std::vector<Listener *> deliver()
    {
        log.clear();
        source.SendEventNotify(&source, ppev::StartPage);
        return log;
    }
    Listener *at(int i) { return listeners[static_cast<size_t>(i)].get(); }

    TtsShape source;
    std::vector<Listener *> log;
    std::array<std::unique_ptr<Listener>, 4> listeners;
};

// Listener 1 changes the registrations while it receives. Each listener still registered when the
// walk reaches it must get the event exactly once. A listener removed before its turn is skipped,
// and one removed and re-added behind the walk is not served twice.
TEST_F(Channel, EveryListenerStillRegisteredWhenItsTurnComesGetsTheEventOnce)
{
    struct Case {
        const char *name;
        std::function<void(Channel &)> during; // what the second listener does when it receives
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"removes itself", [](Channel &c) { c.source.RemoveEventNotify(c.at(1)); }, {0, 1, 2, 3}},
        {"removes an earlier one", [](Channel &c) { c.source.RemoveEventNotify(c.at(0)); }, {0, 1, 2, 3}},
        {"removes a later one", [](Channel &c) { c.source.RemoveEventNotify(c.at(2)); }, {0, 1, 3}},
        {"removes itself and the next", [](Channel &c) {
             c.source.RemoveEventNotify(c.at(1));
             c.source.RemoveEventNotify(c.at(2));
         }, {0, 1, 3}},
        {"re-registers an earlier one", [](Channel &c) {
             c.source.RemoveEventNotify(c.at(0));
             c.source.AddEventNotify(c.at(0));
         }, {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        // The constructor already registered all four. The expected lists, with each listener
        // appearing once, show that registering again adds no second entry.
        for (int i = 0; i < 4; ++i)
            source.AddEventNotify(at(i));
        at(1)->OnReceive = [&] {
            // Clears itself first, so the case's action runs on the first receipt only.
            at(1)->OnReceive = nullptr;
            c.during(*this);
        };
        std::vector<Listener *> expected;
        for (int i : c.expected)
            expected.push_back(at(i));
        EXPECT_EQ(deliver(), expected) << c.name;
        for (int i = 0; i < 4; ++i)
            source.RemoveEventNotify(at(i));
    }
}

TEST_F(Channel, AListenerRegisteredDuringDeliveryGetsItWhenItsTurnComes)
{
    Listener late(log);
    // late is registered while listener 0 is receiving. It gets the same delivery after the four,
    // and the next delivery includes it as well, five in total.
    at(0)->OnReceive = [&] { source.AddEventNotify(&late); };
    EXPECT_EQ(deliver(), (std::vector<Listener *>{at(0), at(1), at(2), at(3), &late}));
    at(0)->OnReceive = nullptr;
    EXPECT_EQ(deliver().size(), 5u);
}

TEST_F(Channel, OnlyInterestedListenersReceiveAndNumbersAbove255NeverArrive)
{
    // Listener 2 stays registered but no longer wants StartPage, so delivery passes it by.
    at(2)->RemoveEvent(ppev::StartPage);
    EXPECT_EQ(deliver(), (std::vector<Listener *>{at(0), at(1), at(3)}));
    // 300 is above 255. Even registered, it is never delivered.
    at(0)->AddEvent(300);
    log.clear();
    source.SendEventNotify(&source, 300);
    // 300 minus 256 is 44. Nothing arrives for 44 either, so 300 is not folded onto a low event
    // number.
    source.SendEventNotify(&source, 300 - 256 + 0); // 44: nobody wants it
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(source.IsActiveNotify(ppev::StartPage));
    EXPECT_FALSE(source.IsActiveNotify(ppev::EndPage));
}

TEST_F(Channel, ListenersWithAnOrderKeyAreSortedByItIgnoringLetterCase)
{
    for (int i = 0; i < 4; ++i)
        source.RemoveEventNotify(at(i));
    // Keys b, A, empty and B. The keyless listener 2 comes first. Then A comes, then b and B,
    // which compare equal ignoring case and so keep their registration order (0 before 3).
    at(0)->Key = QStringLiteral("b");
    at(1)->Key = QStringLiteral("A");
    at(3)->Key = QStringLiteral("B");
    for (int i = 0; i < 4; ++i)
        source.AddEventNotify(at(i));
    EXPECT_EQ(deliver(), (std::vector<Listener *>{at(2), at(1), at(0), at(3)}));
}

TEST_F(Channel, DestroyingAListenerUnregistersItEverywhere)
{
    TtsShape otherSource;
    // Listener 1 is registered on a second source as well, so destruction must clear both.
    otherSource.AddEventNotify(at(1));
    listeners[1].reset();
    EXPECT_EQ(source.GetEventNotifyCount(), 3);
    // The notify-link count also drops to 3. Registering for events had therefore linked each
    // listener to the source too.
    EXPECT_EQ(source.GetNotifyCommunicatorCount(), 3);
    EXPECT_EQ(otherSource.GetEventNotifyCount(), 0);
    EXPECT_EQ(otherSource.GetNotifyCommunicatorCount(), 0);
    EXPECT_EQ(deliver(), (std::vector<Listener *>{at(0), at(2), at(3)}));
}

TEST_F(Channel, UnlinkingAListenerEndsItsRegistrationSoItsDestructionLeavesNothingBehind)
{
    // Removing only the notify link also ends the event registration, which leaves 3 of the 4.
    // Destroying the listener afterwards then has nothing left to undo.
    source.RemoveNotify(at(1));
    EXPECT_EQ(source.GetEventNotifyCount(), 3);
    listeners[1].reset();
    EXPECT_EQ(deliver(), (std::vector<Listener *>{at(0), at(2), at(3)}));
}

TEST_F(Channel, AListenerDestroyedByAnotherDuringDeliveryIsSkipped)
{
    // Listener 0 destroys listener 2 before listener 2's turn. The delivery goes on to listener 3
    // with three receipts in all.
    at(0)->OnReceive = [&] { listeners[2].reset(); };
    const std::vector<Listener *> got = deliver();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], at(3));
}

TEST_F(Channel, ListenersWriteParametersTheSenderReadsBack)
{
    // The handler reads NewHeight through an integer pointer. It writes through the boolean
    // pointer, which points at the sender's own isValid.
    at(0)->SetOnEventNotify([](TppCommunicator *, TppCommunicator *, int, TppParameterList *params) {
        if (*params->Integer(QStringLiteral("NewHeight")) > 1000)
            *params->Boolean(QStringLiteral("IsValid")) = false;
    });
    int32_t newHeight = 5000;
    bool isValid = true;
    TppParameterList params;
    // The list stores the addresses of newHeight and isValid. That is why a listener's write
    // reaches the local isValid. Add returns the list, which allows chaining.
    params.Add(QStringLiteral("NewHeight"), &newHeight).Add(QStringLiteral("IsValid"), &isValid);
    source.SendEventNotify(&source, ppev::StartPage, &params);
    EXPECT_FALSE(isValid);
    // Asking for NewHeight as a string gives nullptr, because it was added as an integer.
    EXPECT_EQ(params.String(QStringLiteral("NewHeight")), nullptr); // asked with the wrong type
}

TEST(Notify, LinksAreSymmetricAndAPartnerThatUnlinksDuringTheWalkIsNotCalledTwice)
{
    TtsShape a, b, c, d;
    a.AddNotify(&b);
    a.AddNotify(&c);
    a.AddNotify(&d);
    // Linking b a second time adds nothing, so a has three partners. The link also shows up on b's
    // side.
    a.AddNotify(&b);
    EXPECT_EQ(a.GetNotifyCommunicatorCount(), 3);
    EXPECT_EQ(b.GetNotifyCommunicator(0), &a);
    std::vector<TppCommunicator *> called;
    // Records each receiver. When c is called it unlinks itself from a while a is still walking
    // its partners.
    auto record = [&](TppCommunicator *receiver, TppCommunicator *, TppOperationType) {
        called.push_back(receiver);
        if (receiver == &c)
            a.RemoveNotify(&c);
    };
    for (TtsShape *s : {&b, &c, &d})
        s->SetOnNotify(record);
    a.SendNotify(&a, ppopDataChange);
    // SendNotify walks partners from the last linked to the first. c unlinking itself mid-walk
    // does not cause b to be skipped or d to be called twice.
    EXPECT_EQ(called, (std::vector<TppCommunicator *>{&d, &c, &b})); // last to first
    EXPECT_EQ(c.GetNotifyCommunicatorCount(), 0);
    a.RemoveNotify(&c); // absent: nothing happens
    EXPECT_EQ(a.GetNotifyCommunicatorCount(), 2);
}

// ppopRemove reaches partners while the object is still a whole TtsLabel. The dynamic_cast
// succeeds and its caption can still be read. Afterwards the watcher holds no link.
TEST(Destruction, PartnersHearOfItWhileTheWholeObjectStillExists)
{
    RegisterTreeFixtureClasses();
    TtsShape watcher;
    QString heardCaption;
    watcher.SetOnNotify([&](TppCommunicator *, TppCommunicator *sender, TppOperationType op) {
        if (op == ppopRemove)
            if (auto *l = dynamic_cast<TtsLabel *>(sender))
                heardCaption = l->FCaption;
    });
    auto l = std::make_unique<TtsLabel>();
    l->FCaption = QStringLiteral("still here");
    watcher.AddNotify(l.get());
    l.reset();
    EXPECT_EQ(heardCaption, QStringLiteral("still here"));
    EXPECT_EQ(watcher.GetNotifyCommunicatorCount(), 0);
}

// Children are destroyed in reverse order of adding, C then B then A. Each announces ppopRemove
// while the band reports GetFreeingChildren, and the band announces its own removal last.
TEST(Destruction, ARelativeFreesItsChildrenLastToFirstThenTellsItsPartners)
{
    RegisterTreeFixtureClasses();
    TtsShape watcher;
    std::vector<QString> order;
    bool freeingSeen = false;
    auto band = std::make_unique<TtsBand>();
    TtsBand *dying = band.get();
    watcher.SetOnNotify([&](TppCommunicator *, TppCommunicator *sender, TppOperationType op) {
        if (op != ppopRemove)
            return;
        order.push_back(sender->GetUserName());
        // Only the children's notifications are checked for the freeing flag. The band's own
        // ppopRemove comes after its children are gone.
        if (sender != dying)
            freeingSeen = dying->GetFreeingChildren();
    });
    for (const char *name : {"A", "B", "C"}) {
        TtsLabel *l = band->Add(std::make_unique<TtsLabel>());
        l->SetUserName(QString::fromLatin1(name));
        watcher.AddNotify(l);
    }
    band->SetUserName(QStringLiteral("Band"));
    watcher.AddNotify(band.get());
    band.reset();
    EXPECT_EQ(order, (std::vector<QString>{"C", "B", "A", "Band"}));
    EXPECT_TRUE(freeingSeen);
}

TEST(Destruction, AReferenceToAFreedObjectIsCleared)
{
    RegisterTreeFixtureClasses();
    TtsLabel holder;
    auto buddy = std::make_unique<TtsLabel>();
    // SetBuddy makes holder refer to buddy. Destroying buddy must reset FBuddy to nullptr.
    holder.SetBuddy(buddy.get());
    buddy.reset();
    EXPECT_EQ(holder.FBuddy, nullptr);
}

TEST(Structure, ChildrenMoveBetweenParentsAndAreCountedDepthFirst)
{
    RegisterTreeFixtureClasses();
    TtsReport report;
    TtsBand *one = report.Add(std::make_unique<TtsBand>());
    TtsBand *two = report.Add(std::make_unique<TtsBand>());
    TtsLabel *a = one->Add(std::make_unique<TtsLabel>());
    TtsLabel *b = one->Add(std::make_unique<TtsLabel>());
    TtsLabel *c = two->Add(std::make_unique<TtsLabel>());
    // The depth-first walk visits each band and then its labels: one, a, b, two, c, five in all.
    EXPECT_EQ(report.GetAllChildCount(), 5);
    const std::vector<TppRelative *> expected{one, a, b, two, c};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(report.GetAllChildForIndex(i), expected[static_cast<size_t>(i)]) << i;

    // a moves from one to two and is appended after c, so its index is 1. MoveChild(1, 0) then
    // brings it to the front.
    a->SetParent(two);
    EXPECT_EQ(a->GetParent(), two);
    EXPECT_EQ(a->GetIndex(), 1);
    two->MoveChild(1, 0);
    EXPECT_EQ(two->GetChildForIndex(0), a);
    // Making one's child its parent, or taking b out with a null parent, raises EFolvaneError. b
    // stays under one.
    EXPECT_THROW(one->SetParent(one->GetChildForIndex(0)), EFolvaneError);
    EXPECT_THROW(b->SetParent(nullptr), EFolvaneError);
    EXPECT_EQ(b->GetParent(), one);
    // Transfer moves all of two's children (a and c) to one, which then holds b, a and c.
    one->Transfer(*two);
    EXPECT_EQ(two->GetChildCount(), 0);
    EXPECT_EQ(one->GetChildCount(), 3);
    // RemoveChild only takes direct children. c sits under one, not under report, so nullptr comes
    // back.
    EXPECT_EQ(report.RemoveChild(c), nullptr); // not a direct child
}

} // namespace
