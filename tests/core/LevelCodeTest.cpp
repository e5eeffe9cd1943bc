// Level codes: every shipped level comes back unchanged, codes stay short, and
// a damaged code is refused with one message and nothing else.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/LevelCode.h"
#include "core/LevelFile.h"

namespace fs = std::filesystem;

namespace {

// Collects the .json files whose name starts with "Level ", which leaves out scene.json. The sort
// is needed because directory iteration has no fixed order.
std::vector<fs::path> ShippedLevels() {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(WRIGGLE_ASSETS))
        if (e.path().extension() == ".json" && e.path().stem().string().rfind("Level ", 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Uses EXPECT because ASSERT needs a function that returns void. On bad text the test is marked
// failed, and the caller still gets a level.
LevelFile Read(const std::string& text) {
    LevelFile l;
    std::string error;
    EXPECT_TRUE(ParseLevel(text, "t.json", l, error)) << error;
    return l;
}

// 12 x 10 with a few of every kind of object: doors with their buttons, a
// slide bar, listed teleports, a hint.
const char* kTwelveByTen = R"({"mapData": {"SizeX": 12, "SizeY": 10, "Data": [
    "000000000000", "0000q0000000", "000000000000", "0000000000X0", "00c000025000",
    "03390000m000", "111111L11111", "1000000000d1", "10K0k0ghA001", "111111111111"],
    "mapOffset": [0, -5, 0], "listOpenDoorPos": [[8, 5]], "listOpenDoorStateClose": [true],
    "listButtonOpenDoorPos": [[6, 6]], "listTeleportPos": [], "TeleportDirection": ""},
  "hintData": {"allStep": [{"PositionMapX": 4, "PositionMapY": 5, "Direction": 4},
                           {"PositionMapX": 5, "PositionMapY": 5, "Direction": 4},
                           {"PositionMapX": 5, "PositionMapY": 4, "Direction": 1}]}})";

// The round trip is compared as written text, so whatever WriteLevel puts out is covered without
// naming the fields here.
TEST(LevelCode, EveryShippedLevelComesBackUnchanged) {
    std::vector<size_t> lengths;
    for (const fs::path& p : ShippedLevels()) {
        LevelFile original, back;
        std::string error, code;
        ASSERT_TRUE(ReadLevelFile(p, original, error)) << error;
        ASSERT_TRUE(EncodeLevelCode(original, code, error)) << p << ": " << error;
        ASSERT_TRUE(DecodeLevelCode(code, back, error)) << p << ": " << error;
        EXPECT_EQ(WriteLevel(back), WriteLevel(original)) << p;
        lengths.push_back(code.size());
    }
    // An empty or wrong asset folder would let the loop pass without checking anything, and the
    // median and back() below would read from an empty list.
    ASSERT_GE(lengths.size(), 20u);
    std::sort(lengths.begin(), lengths.end());
    // With an even count this is the upper of the two middle lengths. The properties go to the
    // test report, the printed line to the console.
    RecordProperty("median_code_length", int(lengths[lengths.size() / 2]));
    RecordProperty("longest_code_length", int(lengths.back()));
    std::printf("level codes of %zu shipped levels: median %zu, shortest %zu, longest %zu characters\n",
                lengths.size(), lengths[lengths.size() / 2], lengths.front(), lengths.back());
}

TEST(LevelCode, ATwelveByTenLevelWithObjectsFitsInAHundredAndTwentyCharacters) {
    const LevelFile level = Read(kTwelveByTen);
    std::string code, error;
    ASSERT_TRUE(EncodeLevelCode(level, code, error)) << error;
    EXPECT_LE(code.size(), 120u) << code;
    // These characters need no escaping in a page address. The cast matters because isalnum is
    // undefined for a negative char.
    for (char c : code) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << code;
    LevelFile back;
    ASSERT_TRUE(DecodeLevelCode(code, back, error)) << error;
    EXPECT_EQ(WriteLevel(back), WriteLevel(level));
}

TEST(LevelCode, EveryFieldSurvivesEvenUnusualOnes) {
    // Values chosen to lie away from the ordinary: fractional offsets and scale, reversed gravity,
    // filled lists, and hint steps outside the 5 x 3 grid, such as (-1, 7).
    LevelFile level = Read(R"({"mapData": {"SizeX": 5, "SizeY": 3, "Data": ["11111", "1c39d", "1l0L1"],
        "mapOffset": [0.25, -4, 1.5], "mapScale": [0.5, 0.5, 1], "IsGravityReversed": true,
        "listTeleportPos": [[1, 1], [4, 1]], "TeleportDirection": "cd",
        "listOpenDoorPos": [[1, 2]], "listOpenDoorStateClose": [true],
        "listButtonOpenDoorPos": [[3, 2]], "listButtonOpenDoorPosData": [[3, 2]],
        "listSlideBarPos": [[2, 2], [2, 1]], "listSlideBarDirectionHorzontal": [false]},
      "hintData": {"allStep": [{"PositionMapX": 4, "PositionMapY": 0, "Direction": 2},
                               {"PositionMapX": -1, "PositionMapY": 7, "Direction": 4}]}})");
    std::string code, error;
    ASSERT_TRUE(EncodeLevelCode(level, code, error)) << error;
    LevelFile back;
    ASSERT_TRUE(DecodeLevelCode(code, back, error)) << error;
    EXPECT_EQ(WriteLevel(back), WriteLevel(level));
    // Pasted with blanks, or as a page address.
    ASSERT_TRUE(DecodeLevelCode("  " + code.substr(0, 5) + "\n" + code.substr(5) + " ", back, error)) << error;
    ASSERT_TRUE(DecodeLevelCode("https://example.org/wriggle/#level=" + code, back, error)) << error;
    EXPECT_EQ(WriteLevel(back), WriteLevel(level));
}

// The name becomes part of the test's name, where GoogleTest takes letters, digits and underscores
// but no blanks. The last field is a fragment the refusal must contain.
struct BadCode {
    const char* name;
    std::string code;
    const char* says;
};

std::string CodeOf(const char* text) {
    std::string code, error;
    EXPECT_TRUE(EncodeLevelCode(Read(text), code, error)) << error;
    return code;
}

// Builds a code from raw bytes with a right check sum: what a newer or
// foreign program might write.
std::string WithCheckSum(std::vector<uint8_t> bytes) {
    // A 24-bit cyclic check sum. Start value and polynomial must match the decoder's, or the
    // crafted codes would be refused for their sum before reaching the check they are meant for.
    uint32_t crc = 0xB704CEu;
    for (uint8_t b : bytes) {
        // The byte enters at the top of the 24 bits. Whenever a shift carries a one into bit 24,
        // the XOR clears it again, because the polynomial has that bit set, and so crc stays
        // within 24 bits.
        crc ^= uint32_t(b) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            if (crc & 0x1000000u) crc ^= 0x1864CFBu;
        }
    }
    // The sum follows the data with its high byte first.
    bytes.push_back(uint8_t(crc >> 16));
    bytes.push_back(uint8_t(crc >> 8));
    bytes.push_back(uint8_t(crc));
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Repacks bytes into six-bit characters; bits counts those in acc not yet written. Four data
    // bytes and three of sum make 56 bits: nine characters and two bits over.
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) out.push_back(a[(acc >> (bits -= 6)) & 63]);
    }
    // The leftover bits are filled up with zeros on the right: two bits shift left by four and
    // give a tenth character. No padding sign follows.
    if (bits) out.push_back(a[(acc << (6 - bits)) & 63]);
    return out;
}

std::vector<BadCode> BadCodes() {
    const std::string good = CodeOf(kTwelveByTen);
    std::string flipped = good;
    // The replacement has to differ from what stands there, or the code would still be good.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    // A head-less level: the grid 1 x 1 holding a wall, written by hand.
    // Bits: sizes 0,0 ("1","1"); flags 00110; palette of one ("1"), code '1'.
    std::vector<uint8_t> headless = {0xA1, 0xCD, 0x31};
    // The plain cases fail on length, characters or check sum. Those built by WithCheckSum carry a
    // right sum, so a later check has to refuse them. "AAA" holds 18 bits, two whole bytes, fewer
    // than the sum alone needs. The last case is one character over the limit.
    return {
        {"Empty", "   ", "it is empty"},
        {"CutShort", good.substr(0, good.size() / 2), "check sum"},
        {"TooShortForAnything", "AAA", "cut short"},
        {"OneCharacterChanged", flipped, "check sum"},
        {"ForeignCharacters", good.substr(0, 8) + "+/" + good.substr(8), "'+'"},
        {"Foreign", WithCheckSum({0x12, 0x34, 0x56, 0x78}), "not a Wriggle level code"},
        {"NewerVersion", WithCheckSum({0xA2, 0x00, 0x00, 0x00}), "newer version"},
        {"PastTheLimits", WithCheckSum({0xA1, 0x01, 0x91, 0x34, 0xC4}), "200 x 1 cells"},
        {"RefusedByTheReader", WithCheckSum(headless), "refused"},
        {"TooLong", std::string(kMaxLevelCodeChars + 1, 'A'), "far shorter"},
    };
}

// Adds nothing of its own; it only gives the test its parameter.
class LevelCodeRefusal : public testing::TestWithParam<BadCode> {};

TEST_P(LevelCodeRefusal, SaysDamagedAndWhyAndChangesNothing) {
    // Starts from a full level instead of an empty one, so a decoder that writes part of its
    // result before refusing is noticed.
    LevelFile level = Read(kTwelveByTen);
    const std::string before = WriteLevel(level);
    std::string error;
    EXPECT_FALSE(DecodeLevelCode(GetParam().code, level, error));
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("This level code is damaged: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(WriteLevel(level), before);
}

INSTANTIATE_TEST_SUITE_P(Codes, LevelCodeRefusal, testing::ValuesIn(BadCodes()),
                         [](const auto& i) { return std::string(i.param.name); });

// Every cut and every one-character change of real codes: refused with the
// one message, or (the check sum cannot catch everything) a level the reader
// accepts; never anything else.
TEST(LevelCode, EveryCutAndChangedCharacterIsRefusedOrReadable) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    int refused = 0, read = 0;
    for (const fs::path& p : {fs::path(WRIGGLE_ASSETS) / "Challenge/Level 1.json", fs::path(WRIGGLE_ASSETS) / "RoridAdove/Easy/Level 15.json"}) {
        LevelFile level;
        std::string error, code;
        ASSERT_TRUE(ReadLevelFile(p, level, error)) << error;
        ASSERT_TRUE(EncodeLevelCode(level, code, error)) << error;
        // A text that decodes must give a level that survives being written and parsed again; one
        // that does not must give the standard message. The counts feed the ratio at the end.
        auto check = [&](const std::string& text) {
            LevelFile out;
            std::string why;
            if (DecodeLevelCode(text, out, why)) {
                LevelFile again;
                std::string e;
                EXPECT_TRUE(ParseLevel(WriteLevel(out), "again", again, e)) << text << ": " << e;
                ++read;
            } else {
                EXPECT_EQ(why.rfind("This level code is damaged: ", 0), 0u) << why;
                ++refused;
            }
        };
        // Runs from the empty text up to the code short of its last character.
        for (size_t n = 0; n < code.size(); ++n) check(code.substr(0, n));
        // Tries ten letters at each position, alphabet indexes 0, 7, 14 up to 63, and skips the
        // one already there, so a position gets nine or ten changes.
        for (size_t i = 0; i < code.size(); ++i)
            for (int k = 0; k < 64; k += 7) {
                std::string changed = code;
                if (changed[i] == alphabet[k]) continue;
                changed[i] = alphabet[k];
                check(changed);
            }
    }
    // The refusals must outnumber the accepted texts by more than a hundred to one. The max()
    // keeps a real bound when nothing was accepted: more than 100 refusals are still needed.
    EXPECT_GT(refused, 100 * std::max(read, 1)) << "the check sum lets through " << read << " of " << refused + read;
}

TEST(LevelCode, ALevelTheReaderRefusesGetsNoCode) {
    LevelFile level = Read(kTwelveByTen);
    // Spoils the first cell after parsing, since Read would already fail on such a text. The
    // encoder has to notice it by itself and give a reason.
    level.mapData.Data[0] = u'?';
    std::string code, error;
    EXPECT_FALSE(EncodeLevelCode(level, code, error));
    EXPECT_FALSE(error.empty());
}

// Binary mode keeps the bytes as they are for the comparison. A file that cannot be opened reads
// as empty text.
std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// system() returns a wait status, not the exit code. A command ended by a signal gives -1, which
// matches neither the 0 nor the 2 expected below.
int Shell(const std::string& cmd) {
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(LevelCodeCommand, PrintsACodeAndWritesItsLevelOrNothing) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("wriggle-code-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Single quotes keep paths with blanks, such as "Level 1.json", in one piece for the shell.
    const std::string bin = std::string("'") + WRIGGLE_BINARY + "'";
    const fs::path shipped = fs::path(WRIGGLE_ASSETS) / "Challenge/Level 1.json";
    ASSERT_EQ(Shell(bin + " code '" + shipped.string() + "' > '" + (dir / "code.txt").string() + "'"), 0);
    std::string code = FileText(dir / "code.txt");
    ASSERT_FALSE(code.empty());
    code.pop_back();  // the line's end
    const fs::path out = dir / "level.json";
    ASSERT_EQ(Shell(bin + " code --decode '" + code + "' --out '" + out.string() + "'"), 0);
    LevelFile a, b;
    std::string error;
    ASSERT_TRUE(ReadLevelFile(shipped, a, error) && ReadLevelFile(out, b, error)) << error;
    EXPECT_EQ(WriteLevel(a), WriteLevel(b));
    // A damaged code: one line on standard error, the file as it was.
    const std::string before = FileText(out);
    std::string damaged = code;
    damaged[3] = damaged[3] == 'x' ? 'y' : 'x';
    EXPECT_EQ(Shell(bin + " code --decode '" + damaged + "' --out '" + out.string() + "' 2>'" +
                    (dir / "err.txt").string() + "'"),
              2);
    const std::string err = FileText(dir / "err.txt");
    EXPECT_NE(err.find("This level code is damaged"), std::string::npos) << err;
    // One line end means the command printed the message and nothing after it, such as a usage
    // text.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(FileText(out), before);
    fs::remove_all(dir);
}

}  // namespace
