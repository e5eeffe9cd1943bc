/*
 * Names the characters that stand for level cells and answers questions about the four-way ones.
 * In a VALS_ string the position is the direction, so reordering its characters would turn the
 * cells of existing levels. Case matters: K and k are different codes.
 */
#pragma once
// Cell codes. The level file format depends on these exact characters.
#include <string_view>

struct ZindleData {
    static constexpr char16_t VAL_BLOCK = u'1';
    static constexpr char16_t VAL_SNAKE = u'3';
    static constexpr char16_t VAL_SNAKEHEAD = u'9';
    static constexpr char16_t VAL_APPLE = u'2';
    static constexpr char16_t VAL_APPLEVIP = u'8';
    static constexpr char16_t VAL_DESTINATION = u'X';
    static constexpr char16_t VAL_LASERBLOCK = u'7';
    static constexpr char16_t VAL_FREE = u'0';
    static constexpr char16_t VAL_ROCK = u'5';
    static constexpr char16_t VAL_TOXIC = u'6';
    static constexpr char16_t VAL_ROCKNSPIKE = u'y';
    static constexpr char16_t VAL_ROCKNTOXIC = u'z';
    static constexpr char16_t VAL_BLOCK_DOOR = u'p';
    static constexpr char16_t VAL_SPIDER_NET = u'A';
    static constexpr char16_t VAL_BOMB = u'K';
    static constexpr char16_t VAL_BOMB_REMOTE = u'k';

    // Four-way codes, in the order up, down, left, right.
    static constexpr std::u16string_view VALS_SPIKE = u"ghij";
    static constexpr std::u16string_view VALS_LASER = u"qrst";
    static constexpr std::u16string_view VALS_TELEPORT = u"cdef";
    static constexpr std::u16string_view VALS_TELEPORT1 = u"CDEF";
    static constexpr std::u16string_view VALS_BUTTON1 = u"LMNO";
    static constexpr std::u16string_view VALS_BUTTON2 = u"QRST";
    static constexpr std::u16string_view VALS_DOOR1 = u"lmno";
    // These digits are also VAL_BLOCK (1), VAL_APPLE (2) and VAL_SNAKE (3), so a match here means
    // a direction only where the caller already knows the character is one.
    static constexpr std::u16string_view VALS_DIRECTION = u"1234";

    static constexpr bool Matches(std::u16string_view field, char16_t code) {
        return field.find(code) != std::u16string_view::npos;
    }
    // Index 0..3 (up, down, left, right) of code in a four-way field, -1 if none.
    static constexpr int DirectionIndex(std::u16string_view field, char16_t code) {
        // For example 'i' in VALS_SPIKE is found at 2, which is left; test for -1 before using the
        // result as an index.
        auto i = field.find(code);
        return i == std::u16string_view::npos ? -1 : int(i);
    }
};
