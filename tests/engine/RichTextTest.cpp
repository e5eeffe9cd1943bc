/*
 * Checks how markup becomes a flat list of styled runs. ParseRichText takes the markup and a base
 * size; a run is text, a sprite or a line break, and carries the size, colour, bold and strike in
 * force at that point. PlainText gives the bare text, with breaks as newlines.
 */
#include <gtest/gtest.h>

#include "engine/RichText.h"

using namespace engine;

TEST(RichText, PriceLabelWithCoinStrikeAndBreak) {
    auto runs = ParseRichText("<s>200</s> 150<size=110><sprite=0><br>coins", 50);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "200");
    EXPECT_TRUE(runs[0].strike);
    EXPECT_EQ(runs[1].text, " 150");
    EXPECT_FALSE(runs[1].strike);
    EXPECT_EQ(runs[1].size, 50);
    EXPECT_EQ(runs[2].sprite, 0);
    EXPECT_EQ(runs[2].size, 110);
    EXPECT_TRUE(runs[3].lineBreak);
    EXPECT_EQ(runs[4].text, "coins");
    EXPECT_EQ(runs[4].size, 110) << "an unclosed size runs on to the end";
}

TEST(RichText, SizesColoursAndBoldNestAndUnknownOrBrokenTagsStayAsText) {
    struct Case { const char* markup; std::string plain; };
    for (Case c : {Case{"a<i>b</i>", "a<i>b</i>"}, Case{"<size=abc>x", "<size=abc>x"}, Case{"5 < 6", "5 < 6"},
                   Case{"<sprite=-1>", "<sprite=-1>"}, Case{"a\nb<br/>c", "a\nb\nc"}, Case{"<color=#zzzzzz>q", "<color=#zzzzzz>q"}})
        EXPECT_EQ(PlainText(c.markup), c.plain) << c.markup;
    // 50% of the base 40 gives 20, and closing the size brings back 40 for the last run. Hex alpha
    // 80 is 128.
    auto runs = ParseRichText("<size=50%>a<b><color=#FF000080>b</color>c</b></size>d", 40);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].size, 20);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[1].color, (Color{255, 0, 0, 128}));
    EXPECT_FALSE(runs[2].color.has_value());
    EXPECT_TRUE(runs[2].bold);
    EXPECT_EQ(runs[3].size, 40);
    EXPECT_FALSE(runs[3].bold);
}
