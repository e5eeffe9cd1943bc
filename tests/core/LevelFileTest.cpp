/*
 * These tests drive ParseLevel, WriteLevel and ReadLevelFile with small JSON levels written in the
 * code and check either the filled LevelFile or the error text. Accepted levels are compared
 * member by member, and one is written out and parsed again to show that nothing compared is lost
 * on the way. The refusals are rows of one table run through a single parameterized test, which
 * also holds the shape of an error: a file name prefix, one line, and an output level left as it
 * was.
 */
#include <gtest/gtest.h>

#include "core/LevelFile.h"

namespace {

// Four columns by three rows. Get takes the column first and then the row, so in "1390" column 1
// is the '3' and column 2 is the '9'.
const char* kGood = R"({"mapData": {"SizeX": 4, "SizeY": 3, "Data": ["1111", "1390", "1111"]}})";

TEST(LevelFile, ReadsTheMinimalFormWithDefaults) {
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ParseLevel(kGood, "good.json", level, error)) << error;
    const MapData& d = level.mapData;
    EXPECT_EQ(d.SizeX, 4);
    EXPECT_EQ(d.SizeY, 3);
    EXPECT_EQ(d.Get(1, 1), u'3');
    EXPECT_EQ(d.Get(2, 1), u'9');
    // kGood has none of the members checked from here on, so these are the values a level gets
    // when its file leaves them out.
    EXPECT_EQ(d.mapScale, (engine::Vec3{1, 1, 1}));
    EXPECT_EQ(d.mapOffset, (engine::Vec3{0, 0, 0}));
    EXPECT_FALSE(d.IsGravityReversed);
    EXPECT_TRUE(level.hintData.allStep.empty());
}

TEST(LevelFile, ReadsEveryMemberAndWritesItBack) {
    // The lists agree with the grid: teleports c and d sit at columns 1 and 4 of row 1, and the
    // door l and its button L at columns 1 and 3 of row 2. Counts must agree too.
    // TeleportDirection has one character per teleport, the door has one state, and a slide bar
    // takes two cells for each direction, so two cells go with a single false.
    const char* text = R"({"mapData": {"SizeX": 5, "SizeY": 3, "Data": ["11111", "1c39d", "1l0L1"],
        "mapOffset": [0, -4, 0], "mapScale": [0.5, 0.5, 1], "IsGravityReversed": true,
        "listTeleportPos": [[1, 1], [4, 1]], "TeleportDirection": "cd",
        "listOpenDoorPos": [[1, 2]], "listOpenDoorStateClose": [true],
        "listButtonOpenDoorPos": [[3, 2]], "listButtonOpenDoorPosData": [],
        "listSlideBarPos": [[2, 2], [2, 1]], "listSlideBarDirectionHorzontal": [false]},
        "hintData": {"allStep": [{"PositionMapX": 3, "PositionMapY": 2, "Direction": 4}]}})";
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ParseLevel(text, "all.json", level, error)) << error;
    EXPECT_EQ(level.mapData.mapOffset, (engine::Vec3{0, -4, 0}));
    EXPECT_TRUE(level.mapData.IsGravityReversed);
    EXPECT_EQ(level.mapData.TeleportDirection, u"cd");
    EXPECT_EQ(level.mapData.listOpenDoorPos.size(), 1u);
    EXPECT_EQ(level.mapData.listSlideBarPos[1], (engine::Vec2Int{2, 1}));
    ASSERT_EQ(level.hintData.allStep.size(), 1u);
    EXPECT_EQ(level.hintData.allStep[0], (HintStep{3, 2, 4}));

    // Parsing into a fresh object matters here: values left over in the first one could hide a
    // member that WriteLevel dropped.
    LevelFile again;
    ASSERT_TRUE(ParseLevel(WriteLevel(level), "again.json", again, error)) << error;
    EXPECT_EQ(again.mapData.Data, level.mapData.Data);
    EXPECT_EQ(again.mapData.listTeleportPos, level.mapData.listTeleportPos);
    EXPECT_EQ(again.mapData.listOpenDoorStateClose, level.mapData.listOpenDoorStateClose);
    EXPECT_EQ(again.hintData.allStep, level.hintData.allStep);
}

// The codes a, b and B are part of the known set, so a grid holding them must load, unlike the 'w'
// and '4' in the refusal table.
TEST(LevelFile, InertImportCodesAreAccepted) {
    LevelFile level;
    std::string error;
    EXPECT_TRUE(ParseLevel(R"({"mapData": {"SizeX": 5, "SizeY": 1, "Data": ["39abB"]}})", "x.json", level, error))
        << error;
}

// One row of the refusal table: a level text that must fail, and words its error has to contain.
// Matching a part leaves the rest of the wording free to change.
struct Refusal {
    const char* text;
    const char* expected;  // part of the one message
};

class LevelFileRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(LevelFileRefusal, IsRefusedWithOneClearMessage) {
    LevelFile level;
    // A marker that no text in the table would set. Finding 99 afterwards shows that a failed
    // parse does not leave a half-read level in the caller's object.
    level.mapData.SizeX = 99;  // untouched on failure
    std::string error;
    EXPECT_FALSE(ParseLevel(GetParam().text, "lv.json", level, error));
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the name passed in.
    EXPECT_EQ(error.rfind("lv.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(level.mapData.SizeX, 99);
}

// Each row breaks one rule, and the expected words show which check must answer. Columns count
// from 1: the first text has 12 characters, so its error is at column 13, just past the end.
// 18446744073709551615 is 2^64 - 1, which would turn into -1 if squeezed into a signed integer,
// and -1e39 is beyond what a float holds. In "939" both 9s are heads; in "903" over "003" there is
// one head, but no 3 lies beside it. A new row needs text that passes the other checks, or another
// message may come first.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelFileRefusal,
    ::testing::Values(
        Refusal{"{\"mapData\": ", "not valid JSON (error at line 1, column 13)"},
        Refusal{"{\n  \"mapData\": {\"SizeX\": 2,,}}", "not valid JSON (error at line 2, column 26)"},
        Refusal{"  \n", "not valid JSON (the file is empty)"},
        Refusal{R"({"mapData": {"SizeX": 1e3005}})", "not valid JSON (a number too large to read)"},
        Refusal{"[]", "JSON object"},
        Refusal{R"({"hintData": {}})", "\"mapData\" is missing"},
        Refusal{R"({"mapData": {"SizeY": 1, "Data": ["39"]}})", "\"SizeX\" is missing"},
        Refusal{R"({"mapData": {"SizeX": "2", "SizeY": 1, "Data": ["39"]}})", "\"SizeX\" must be a whole number"},
        Refusal{R"({"mapData": {"SizeX": 2.5, "SizeY": 1, "Data": ["39"]}})", "\"SizeX\" must be a whole number"},
        Refusal{R"({"mapData": {"SizeX": 0, "SizeY": 1, "Data": [""]}})", "between 1 and"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 2, "Data": ["39"]}})", "list of 2 rows"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 2, "Data": ["390", "00"]}})", "row 1 has 2 codes, SizeX is 3"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 2, "Data": ["390", "0000"]}})", "row 1 has 4 codes, SizeX is 3"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 2, "Data": ["390", "0w0"]}})", "row 1, column 1: unknown cell code 'w'"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 1, "Data": ["394"]}})", "row 0, column 2: unknown cell code '4'"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 1, "Data": ["3é"]}})", "not ASCII"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 1, "Data": ["000"]}})", "no worm head"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 1, "Data": ["939"]}})", "2 worm heads"},
        Refusal{R"({"mapData": {"SizeX": 3, "SizeY": 2, "Data": ["903", "003"]}})", "no body segment"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "mapOffset": [0, 1]}})", "\"mapOffset\" must be a list of 3 numbers"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "IsGravityReversed": 1}})", "true or false"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "mapOffset": [1e300, 0, 0]}})", "\"mapOffset\" is out of range"},
        Refusal{R"({"mapData": {"SizeX": 18446744073709551615, "SizeY": 1, "Data": ["39"]}})", "\"SizeX\" is out of range"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "listOpenDoorPos": [[18446744073709551615, 0]]}})", "is outside the 2x1 grid"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"]}, "hintData": {"allStep": [{"PositionMapX": 18446744073709551615, "PositionMapY": 0, "Direction": 4}]}})", "\"PositionMapX\" is out of range"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "mapScale": [1, -1e39, 1]}})", "\"mapScale\" is out of range"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "listOpenDoorPos": [[2, 0]], "listOpenDoorStateClose": [true]}})", "[2, 0] is outside the 2x1 grid"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "listOpenDoorPos": [[0, -1]]}})", "outside"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "listOpenDoorPos": [[0, 0]]}})", "\"listOpenDoorStateClose\" has 0 entries but \"listOpenDoorPos\" has 1"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "listSlideBarPos": [[0, 0], [1, 0]]}})", "\"listSlideBarDirectionHorzontal\" has 0 entries"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "listTeleportPos": [[0, 0]], "TeleportDirection": "cd"}})", "\"TeleportDirection\" has 2 entries"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "TeleportDirection": "x"}})", "not a teleport code"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"], "IsGravityRevesed": true}})", "unknown member \"IsGravityRevesed\""},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"]}, "hintData": {"allStep": [{"PositionMapX": 1, "PositionMapY": 0, "Direction": 5}]}})", "\"Direction\" must be 1"},
        Refusal{R"({"mapData": {"SizeX": 2, "SizeY": 1, "Data": ["39"]}, "hintData": {"allStep": [{"PositionMapX": 1}]}})", "\"PositionMapY\" is missing"}));

// The grid "39cdCD" holds four teleport cells, as both small and capital letters count. The first
// number in braces is the teleport capacity.
TEST(LevelFile, PoolCapacitiesAreChecked) {
    const char* text = R"({"mapData": {"SizeX": 6, "SizeY": 1, "Data": ["39cdCD"]}})";
    LevelFile level;
    std::string error;
    // Exactly as many as the scene can show is accepted, and a capacity of 0 does no harm for
    // kinds the level does not use.
    EXPECT_TRUE(ParseLevel(text, "t.json", level, error, {4, 0, 0})) << error;
    EXPECT_FALSE(ParseLevel(text, "t.json", level, error, {3, -1, -1}));
    EXPECT_NE(error.find("4 teleports but the scene can show only 3"), std::string::npos) << error;
}

TEST(LevelFile, AMissingFileOrAFolderIsNamed) {
    LevelFile level;
    std::string error;
    EXPECT_FALSE(ReadLevelFile("/nonexistent/level.json", level, error));
    EXPECT_EQ(error, "/nonexistent/level.json: cannot open the file");
    // A folder exists, so it needs an answer of its own rather than the "cannot open" given for a
    // missing path. Both messages are compared whole, with the path in front.
    EXPECT_FALSE(ReadLevelFile(WRIGGLE_TEST_DATA, level, error));
    EXPECT_EQ(error, std::string(WRIGGLE_TEST_DATA) + ": not a file");
}

// The parser must not copy raw input bytes into its message, since the text may end up in a log or
// a terminal.
TEST(LevelFile, BinaryGarbageGetsAPrintableMessage) {
    std::string garbage = "\x01\xff\xfe{\x80";
    LevelFile level;
    std::string error;
    EXPECT_FALSE(ParseLevel(garbage, "g.json", level, error));
    // Reading the bytes as unsigned makes the comparison work on values 0 to 255, whether or not
    // plain char is signed. The range is printable ASCII, which rules out line breaks as well.
    for (unsigned char c : error) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << error;
}

}  // namespace
