/*
 * Checks the path from a gettext catalogue to the text on screen: plural formulas, parsing, lookup
 * by id and context, matching of finished English captions against patterns, and the choice of a
 * language for a locale name. Many tests feed the small Russian catalogue below either to
 * Catalogue::Parse or, through UseCatalogue, to a Captions object, which has to happen before
 * Show, Tr or TrN can answer in Russian. Two tests go to disk: one fills a temporary folder with a
 * damaged catalogue, the other holds the shipped catalogues against their template.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Assets.h"
#include "engine/Captions.h"
#include "engine/Log.h"
#include "engine/World.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The entry with the empty id is the header and supplies the plural rule. The fuzzy OK and the
// empty UNTRANSLATED are there to count as missing, and the teleports sentence puts {1} before
// {0}, so holes must be filled by number and not by position. In a raw string the backslashes
// stay, so \n and \" reach the parser as escapes for it to decode.
const char* kRussian = R"(# Russian
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "PLAY"
msgstr "ИГРАТЬ"

#. the level number follows
msgid "LEVEL {0}"
msgstr "УРОВЕНЬ {0}"

msgid "{0} coin"
msgid_plural "{0} coins"
msgstr[0] "{0} монета"
msgstr[1] "{0} монеты"
msgstr[2] "{0} монет"

msgid "Delete {0}? This cannot be undone."
msgstr "Удалить {0}? Это нельзя отменить."

msgctxt "skin shop tab"
msgid "WORMS"
msgstr "ЧЕРВЯЧКИ"

#, fuzzy
msgid "OK"
msgstr "ЛАДНО"

msgid "Do you enjoy Wriggle?<br>Tap a star!"
msgstr ""
"Нравится Wriggle?<br>"
"Нажмите на звезду!"

msgid "UNTRANSLATED"
msgstr ""

msgid "{0} move"
msgid_plural "{0} moves"
msgstr[0] "{0} ход"
msgstr[1] "{0} хода"
msgstr[2] "{0} ходов"

msgid "Solvable in {0}: {1}"
msgstr "Решается за {0}: {1}"

msgid "Not a level yet: {0}"
msgstr "Это ещё не уровень: {0}"

msgid "the level has {0} {1} but the scene can show only {2}"
msgstr "{1} в уровне: {0}, а сцена может показать не больше {2}"

msgid "teleports"
msgstr "телепорты"

msgid "Pen: {0} \"{1}\""
msgstr "Кисть: {0} «{1}»"

msgid "rock"
msgstr "камень"

msgid "{0}<br><br>Copied: paste it anywhere."
msgstr "{0}<br><br>Скопировано: вставь куда угодно."
)";

}  // namespace

TEST(PluralRule, FormulasOfTheShippedLanguagesPickTheirForms) {
    struct Case { const char* header; long long n; int form; };
    // Traced for 21: 21%10 is 1 and 21%100 is not 11, form 0. For 22: the last digit lies in 2..4
    // and 22%100 is at least 20, form 1. For 11 and 14 the teens exceptions fail both tests, form
    // 2.
    const char* ru = "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";
    // The comparison itself is the index: 0 and 1 give false, form 0, and 2 gives true, form 1.
    const char* fr = "nplurals=2; plural=(n > 1);";
    const char* ja = "nplurals=1; plural=0;";
    for (Case c : {Case{ru, 1, 0}, Case{ru, 21, 0}, Case{ru, 11, 2}, Case{ru, 3, 1}, Case{ru, 14, 2}, Case{ru, 22, 1},
                   Case{ru, 5, 2}, Case{ru, 0, 2}, Case{fr, 0, 0}, Case{fr, 1, 0}, Case{fr, 2, 1}, Case{ja, 7, 0},
                   Case{"nplurals=2; plural=n != 1;", 1, 0}, Case{"nplurals=2; plural=n != 1;", 2, 1}}) {
        auto rule = PluralRule::Parse(c.header);
        // Stops the test here on a refused header, since the next line reads through the result.
        ASSERT_TRUE(rule) << c.header;
        EXPECT_EQ(rule->Index(c.n), c.form) << c.header << " n=" << c.n;
    }
    // In turn: an operand is missing, the number of forms is missing, a ? has no matching colon,
    // and a sound formula comes with a count of forms that is not accepted.
    for (const char* bad : {"nplurals=2; plural=(n > ;", "plural=n!=1;", "nplurals=2; plural=n ? 1;", "nplurals=9; plural=0;"})
        EXPECT_FALSE(PluralRule::Parse(bad)) << bad;
    // An index past the forms is held to the last form.
    EXPECT_EQ(PluralRule::Parse("nplurals=2; plural=n;")->Index(5), 1);
}

TEST(Catalogue, ReadsMessagesPluralsContextsAndJoinedLinesAndSkipsFuzzyOnes) {
    auto cat = Catalogue::Parse(kRussian);
    ASSERT_TRUE(cat);
    EXPECT_EQ(*cat->Find("PLAY"), "ИГРАТЬ");
    EXPECT_EQ(*cat->Find("WORMS", "skin shop tab"), "ЧЕРВЯЧКИ");
    // The same id was found with its context one line above; without it the lookup gives null and
    // does not fall back to the entry that has one.
    EXPECT_EQ(cat->Find("WORMS"), nullptr) << "a context is part of the key";
    EXPECT_EQ(cat->Find("OK"), nullptr) << "a fuzzy translation is not used";
    EXPECT_EQ(cat->Find("UNTRANSLATED"), nullptr);
    // The translation starts with an empty string and goes on over two quoted lines, which are
    // joined with nothing between them.
    EXPECT_EQ(*cat->Find("Do you enjoy Wriggle?<br>Tap a star!"), "Нравится Wriggle?<br>Нажмите на звезду!");
    EXPECT_EQ(*cat->FindPlural("{0} coin", 21), "{0} монета");
    // 12 ends in 2, but 12%100 is neither below 10 nor at least 20, so it takes form 2 and not
    // form 1.
    EXPECT_EQ(*cat->FindPlural("{0} coin", 12), "{0} монет");
    EXPECT_EQ(cat->Header("Plural-Forms").substr(0, 10), "nplurals=3");
}

TEST(Catalogue, ADamagedEntryLosesOnlyItself) {
    std::vector<std::string> problems;
    // B lacks its closing quote, D has a numbered form but no plural id, one line is garbage and E
    // holds the escape \q. These are the four problems counted below; A and C around them must
    // still be read.
    auto cat = Catalogue::Parse("msgid \"A\"\nmsgstr \"a\"\n\nmsgid \"B\"\nmsgstr \"b\n\nmsgid \"C\"\nmsgstr \"c\"\n"
                                "\nmsgid \"D\"\nmsgstr[0] \"d\"\n\ngarbage here\nmsgid \"E\"\nmsgstr \"e\\q\"\n",
                                &problems);
    ASSERT_TRUE(cat);
    EXPECT_EQ(*cat->Find("A"), "a");
    EXPECT_EQ(cat->Find("B"), nullptr);
    EXPECT_EQ(*cat->Find("C"), "c");
    EXPECT_EQ(cat->Find("D"), nullptr) << "plural forms without a plural id";
    EXPECT_EQ(cat->Find("E"), nullptr) << "an unknown escape";
    EXPECT_EQ(problems.size(), 4u);
    // Input with nothing usable in it gives no catalogue at all, unlike a damaged entry among good
    // ones.
    EXPECT_FALSE(Catalogue::Parse("\x89PNG\r\n\x1a\n garbage"));
    EXPECT_FALSE(Catalogue::Parse(""));
}

TEST(Captions, LabelsShowTranslationsAndPatternsWithTheirNumbers) {
    Captions c;
    c.UseCatalogue("ru", kRussian);
    struct Case { const char* shown; const char* expected; };
    // Show gets the finished English text, not its id. "22 coins" has to be recognised as "{0}
    // coins" with 22 in the hole, and the Russian rule then picks form 1, "22 монеты". "1/70"
    // still counts as a number for a hole, while "LEVEL " leaves the hole empty and stays as it
    // is.
    for (Case k : {Case{"PLAY", "ИГРАТЬ"}, Case{"LEVEL 12", "УРОВЕНЬ 12"}, Case{"LEVEL 1/70", "УРОВЕНЬ 1/70"},
                   Case{"1 coin", "1 монета"}, Case{"5 coins", "5 монет"}, Case{"22 coins", "22 монеты"},
                   Case{"LEVEL SELECT", "LEVEL SELECT"} /* words never fill a hole */, Case{"LEVEL ", "LEVEL "},
                   Case{"123", "123"}, Case{"", ""},
                   // a sentence around a hole lets it hold a level's name
                   Case{"Delete My hard one? This cannot be undone.", "Удалить My hard one? Это нельзя отменить."}})
        EXPECT_EQ(c.Show(k.shown), k.expected) << k.shown;
    // Here the caller names both English patterns and the number, so nothing has to be matched: 3
    // takes form 1.
    EXPECT_EQ(c.TrN("{0} coin", "{0} coins", 3), "3 монеты");
    EXPECT_EQ(c.Tr("WORMS", "skin shop tab"), "ЧЕРВЯЧКИ");
}

TEST(Captions, AHoleHoldsWordsThatAreCaptionsOrDataInQuotesOrOnLinesOfTheirOwn) {
    Captions c;
    c.UseCatalogue("ru", kRussian);
    struct Case { const char* shown; const char* expected; };
    // What fills a hole is translated in its turn. In the first case {0} is "22 moves" and {1} is
    // "LEVEL 3", which become "22 хода" and "УРОВЕНЬ 3". When one hole cannot be filled this way,
    // as with "granite", the whole caption stays English and is not half translated.
    for (Case k : {// a counted text in a sentence takes the language's own plural
                   Case{"Solvable in 22 moves: LEVEL 3", "Решается за 22 хода: УРОВЕНЬ 3"},
                   Case{"Solvable in 5 moves: 1 coin", "Решается за 5 ходов: 1 монета"},
                   // a reason, itself a pattern holding a caption
                   Case{"Not a level yet: the level has 14 teleports but the scene can show only 8",
                        "Это ещё не уровень: телепорты в уровне: 14, а сцена может показать не больше 8"},
                   // a cell code in quotes and a level code on lines of its own stay as they are
                   Case{"Pen: rock \"o\"", "Кисть: камень «o»"},
                   Case{"AbC9<br>xyZ<br><br>Copied: paste it anywhere.", "AbC9<br>xyZ<br><br>Скопировано: вставь куда угодно."},
                   // words that are no caption still never fill a bare hole
                   Case{"Solvable in many moves: LEVEL 3", "Solvable in many moves: LEVEL 3"},
                   Case{"Pen: granite \"o\"", "Pen: granite \"o\""}})
        EXPECT_EQ(c.Show(k.shown), k.expected) << k.shown;
}

TEST(Captions, AMissingMessageShowsEnglishWithOneErrorLine) {
    Captions c;
    c.UseCatalogue("ru", kRussian);
    LogCapture log;
    EXPECT_EQ(c.Tr("QUIT"), "QUIT");
    // Asked a second time on purpose: the answer is the same, but no further error line may
    // appear.
    EXPECT_EQ(c.Tr("QUIT"), "QUIT");
    EXPECT_EQ(c.Show("UNTRANSLATED"), "UNTRANSLATED");
    EXPECT_EQ(c.Show("UNTRANSLATED"), "UNTRANSLATED");
    // The English fallback still chooses between singular and plural and fills in the number.
    EXPECT_EQ(c.TrN("{0} life", "{0} lives", 2), "2 lives");
    size_t lines = 0;
    // The comparison is a bool, so each matching line adds 1 and other errors add 0.
    for (auto& e : log.error) lines += e.find("CAPTION MISSING ru") != std::string::npos;
    // One line each for QUIT, UNTRANSLATED and the life message; the repeated requests add none.
    EXPECT_EQ(lines, 3u);
}

TEST(Captions, AMissingOrDamagedCatalogueOrUnknownLanguageFallsBackToEnglish) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("wriggle_captions_" + std::to_string(::getpid()));
    fs::create_directories(dir / "lang");
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // SetLanguage reads it.
    std::ofstream(dir / "lang" / "de.po") << "\x01\x02 not a catalogue";
    Assets assets;
    assets.SetRoot(dir);
    Captions c;
    // In this folder fr has no file, de has one that cannot be read, and xx stands for an unknown
    // code.
    for (const char* code : {"fr", "de", "xx"}) {
        LogCapture log;
        c.SetLanguage(code, assets);
        EXPECT_EQ(c.Show("PLAY"), "PLAY") << code;
        EXPECT_EQ(c.Tr("PLAY"), "PLAY") << code;
        // Exactly one line for the failed language: Show and Tr must not add a missing-caption
        // line of their own after the fallback.
        ASSERT_EQ(log.error.size(), 1u) << code;
    }
    fs::remove_all(dir);
}

TEST(Languages, LocaleNamesFindTheNearestLanguage) {
    struct Case { const char* locale; const char* code; };
    // Region, encoding, modifier and letter case do not stand in the way: pt_PT finds pt_BR and
    // zh_TW finds zh_CN as the nearest there is. A language without a catalogue, such as nl, gives
    // English.
    for (Case c : {Case{"de_DE.UTF-8", "de"}, Case{"de-AT", "de"}, Case{"pt_PT", "pt_BR"}, Case{"pt-BR", "pt_BR"},
                   Case{"zh-Hans-CN", "zh_CN"}, Case{"zh_TW.UTF-8", "zh_CN"}, Case{"ja_JP.eucJP", "ja"},
                   Case{"ko-KR", "ko"}, Case{"C", "en"}, Case{"POSIX", "en"}, Case{"", "en"}, Case{"nl_NL", "en"},
                   Case{"fr_CA@euro", "fr"}, Case{"RU", "ru"}})
        EXPECT_EQ(MatchLanguage(c.locale), c.code) << c.locale;
}

TEST(Languages, EveryShippedCatalogueReadsCleanlyWithItsPluralFormsAndNoMissingMessage) {
    const fs::path lang = fs::path(WRIGGLE_ASSETS) / "lang";
    std::ifstream pot(lang / "wriggle.pot");
    ASSERT_TRUE(pot) << "the template";
    // The empty braces are a default iterator, which marks the end of the stream, so the whole
    // file is read.
    std::string potText((std::istreambuf_iterator<char>(pot)), {});
    std::vector<std::string> problems;
    auto tmpl = Catalogue::Parse(potText, &problems);
    ASSERT_TRUE(tmpl);
    EXPECT_TRUE(problems.empty());
    for (const Language& l : Languages()) {
        // The message ids are the English text, so English needs no catalogue.
        if (l.code == "en") continue;
        std::ifstream f(lang / (l.code + ".po"));
        ASSERT_TRUE(f) << l.code;
        std::string text((std::istreambuf_iterator<char>(f)), {});
        // Emptied so that a problem reported below belongs to this language and not to the one
        // before.
        problems.clear();
        auto cat = Catalogue::Parse(text, &problems);
        ASSERT_TRUE(cat) << l.code;
        EXPECT_TRUE(problems.empty()) << l.code << ": " << (problems.empty() ? "" : problems[0]);
        EXPECT_FALSE(cat->Header("Plural-Forms").empty()) << l.code;
        for (const auto& e : tmpl->Entries()) {
            if (e.idPlural.empty()) {
                const std::string* s = cat->Find(e.id, e.context);
                // A failed EXPECT goes on, so one run lists all missing messages; the hole check
                // below therefore tests the pointer again.
                EXPECT_TRUE(s) << l.code << " lacks \"" << e.id << "\"";
                // The holes of a pattern survive translation.
                for (const char* hole : {"{0}", "{1}"})
                    if (s && e.id.find(hole) != std::string::npos)
                        EXPECT_NE(s->find(hole), std::string::npos) << l.code << ": " << e.id;
            } else {
                // 0 to 29 takes in the teens and the twenties, where the Russian rule changes: 1,
                // 2 and 5 already reach its three forms, and 11 and 21 differ.
                for (int n = 0; n < 30; ++n)
                    EXPECT_TRUE(cat->FindPlural(e.id, n, e.context)) << l.code << " lacks the form for " << n << " of " << e.id;
            }
        }
    }
}
