// Owners: the components they hold by name, and moving a component from one owner to another.
#include "platform/streaming/Component.h"

#include <gtest/gtest.h>

namespace {

TEST(Component, ChangingTheOwnerMovesTheNameAndRefusesAClash)
{
    plat::Component first, second;
    auto part = std::make_unique<plat::Component>(&first);
    part->SetName(QStringLiteral("Part"));

    part->SetOwner(&second);
    EXPECT_EQ(part->Owner(), &second);
    EXPECT_EQ(first.FindComponent(QStringLiteral("part")), nullptr);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.FindComponent(QStringLiteral("PART")), part.get());
    ASSERT_EQ(second.ComponentCount(), 1);

    plat::Component other(&first);
    other.SetName(QStringLiteral("Part"));
    EXPECT_THROW(part->SetOwner(&first), plat::ComponentError);
    EXPECT_EQ(part->Owner(), &second); // nothing moved
    EXPECT_EQ(second.FindComponent(QStringLiteral("Part")), part.get());

    part->SetOwner(nullptr);
    EXPECT_EQ(second.ComponentCount(), 0);
    part.reset(); // no owner left to tell
    EXPECT_EQ(first.FindComponent(QStringLiteral("Part")), &other);
}

} // namespace
