// A manager's one Instance belongs to its world: a world made inside another
// starts without it and, when it ends, the outer world has its own back.
#include <gtest/gtest.h>

#include <functional>

#include "engine/World.h"

namespace {

struct Manager : engine::ComponentT<Manager> {
    static Manager* Instance;
    void Awake() override {
        if (!Instance) Instance = this;
    }
    ~Manager() override {
        if (Instance == this) Instance = nullptr;
    }
};
Manager* Manager::Instance = nullptr;

std::function<int()> hook;  // a table of hooks, as the layers keep them
const bool hookScoped = engine::ScopeToWorld(hook);

TEST(WorldScoped, AWorldInsideAnotherHasItsOwnManagersAndGivesTheOuterOnesBack) {
    engine::World outer;
    Manager& mine = outer.Root().AddChild("Manager").AddComponent<Manager>();
    hook = [] { return 1; };
    ASSERT_EQ(Manager::Instance, &mine);
    {
        engine::World inner;
        EXPECT_EQ(Manager::Instance, nullptr);
        EXPECT_FALSE(hook);
        Manager& theirs = inner.Root().AddChild("Manager").AddComponent<Manager>();
        hook = [] { return 2; };
        EXPECT_EQ(Manager::Instance, &theirs);
        EXPECT_EQ(engine::World::Current(), &inner);
    }
    EXPECT_EQ(Manager::Instance, &mine);
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook(), 1);
    EXPECT_EQ(engine::World::Current(), &outer);
}

TEST(WorldScoped, AWorldEndedBeforeTheOneMadeInsideItLeavesThatOneCurrent) {
    auto outer = std::make_unique<engine::World>();
    outer->Root().AddChild("Manager").AddComponent<Manager>();
    auto inner = std::make_unique<engine::World>();
    Manager& theirs = inner->Root().AddChild("Manager").AddComponent<Manager>();
    outer.reset();
    EXPECT_EQ(engine::World::Current(), inner.get());
    EXPECT_EQ(Manager::Instance, &theirs);
    inner.reset();
    EXPECT_EQ(engine::World::Current(), nullptr);
    EXPECT_EQ(Manager::Instance, nullptr);
}

}  // namespace
