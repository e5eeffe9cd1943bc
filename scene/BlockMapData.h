#pragma once
// A block skin: the edge pictures of wall tiles and sixteen lists of body
// pictures, one per wall layout.
#include <string>
#include <utility>
#include <vector>

struct BlockMapData {
    std::string LeftTop, LeftMid, LeftBot, TopLeft, TopMid, TopRight, BotLeftCorner, TopRightCorner;
    std::vector<std::string> listBody1, listBody2, listBody3, listBody4, listBody5, listBody6, listBody7, listBody8,
        listBody9, listBody10, listBody11, listBody12, listBody13, listBody14, listBody15, listBody16;

    // Body pictures of layout n (1..16); an empty list for any other n.
    const std::vector<std::string>& Body(int n) const {
        static const std::vector<std::string> none;
        const std::vector<std::string>* all[16] = {&listBody1,  &listBody2,  &listBody3,  &listBody4,
                                                   &listBody5,  &listBody6,  &listBody7,  &listBody8,
                                                   &listBody9,  &listBody10, &listBody11, &listBody12,
                                                   &listBody13, &listBody14, &listBody15, &listBody16};
        return n >= 1 && n <= 16 ? *all[n - 1] : none;
    }
};
