/*
 * Checks that a cloned node is a complete and separate copy, that hiding passes down the tree, and
 * that world positions combine a parent's offset and scale.
 */
#include <gtest/gtest.h>

#include "engine/Components.h"
#include "engine/World.h"

using namespace engine;

TEST(Node, CloneKeepsChildrenAndComponentsAndHidingAParentHidesItsSubtree) {
    World w;
    Node& tmpl = w.Root().AddChild("Rock");
    tmpl.transform.localPosition = {2, 3, 0};
    tmpl.AddComponent<SpriteRenderer>().sortingOrder = 7;
    Node& child = tmpl.AddChild("Shadow");
    child.AddComponent<SpriteRenderer>().sprite = "shadow.svg";

    Node& copy = tmpl.Instantiate(&w.Root());
    ASSERT_NE(&copy, &tmpl);
    EXPECT_EQ(copy.name, "Rock");
    EXPECT_EQ(copy.GetComponent<SpriteRenderer>()->sortingOrder, 7);
    ASSERT_NE(copy.Find("Shadow"), nullptr);
    EXPECT_EQ(copy.Find("Shadow")->GetComponent<SpriteRenderer>()->sprite, "shadow.svg");
    // The copied component must point to the new child, not to the template's.
    EXPECT_EQ(&copy.Find("Shadow")->GetComponent<SpriteRenderer>()->node(), copy.Find("Shadow"));

    copy.SetActive(false);
    EXPECT_FALSE(copy.Find("Shadow")->ActiveInHierarchy());
    // Hiding the parent leaves the child's own flag alone, so showing the parent again brings the
    // child back as it was.
    EXPECT_TRUE(copy.Find("Shadow")->ActiveSelf());
    EXPECT_TRUE(tmpl.Find("Shadow")->ActiveInHierarchy());
}

TEST(Node, WorldPositionFollowsParentScaleAndOffset) {
    World w;
    Node& field = w.Root().AddChild("Field");
    field.transform.localPosition = {10, 0, 0};
    field.transform.localScale = {2, 2, 1};
    Node& cell = field.AddChild("Cell");
    cell.transform.localPosition = {1, 1, 0};
    // Offset plus scale times local position: 10 + 2 * 1 = 12 and 0 + 2 * 1 = 2.
    EXPECT_EQ(cell.WorldPosition(), Vec3(12, 2, 0));
    cell.SetWorldPosition({14, 4, 0});
    // The same sum backwards: (14 - 10) / 2 = 2 and (4 - 0) / 2 = 2.
    EXPECT_EQ(cell.LocalPosition(), Vec3(2, 2, 0));
}
