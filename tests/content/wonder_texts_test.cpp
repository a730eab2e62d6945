// SPDX-License-Identifier: MIT
#include "content/wonder_texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string_view>

namespace velmora {
namespace {

struct Expected {
    std::string_view name;
    std::size_t length;
};

// Catalogue order, with the exact length each description must have.
constexpr Expected kExpected[21] = {
    {"Eiffel Tower", 440},
    {"Neuschwanstein Castle", 376},
    {"Colosseum", 491},
    {"Acropolis", 435},
    {"Hagia Sophia", 453},
    {"Pyramids of Giza", 594},
    {"Petra", 488},
    {"Kremlin", 465},
    {"Taj Mahal", 408},
    {"Angkor", 475},
    {"Great Wall", 360},
    {"Kiyomizu Temple", 532},
    {"Sydney Opera House", 523},
    {"Statues of Easter Island", 517},
    {"Pyramid at Chichen Itza", 468},
    {"Statue of Liberty", 500},
    {"Machu Picchu", 470},
    {"Christ Redeemer", 438},
    {"Alhambra", 437},
    {"Timbuktu", 606},
    {"Stonehenge", 390},
};

static_assert(std::size(kExpected) == std::tuple_size_v<decltype(kWonderDescriptions)>);

constexpr std::size_t kTwoParagraphIndex = 5;
constexpr std::string_view kParagraphBreak = "\n\r\n\r";

bool isAllowedByte(unsigned char c) {
    // Printable ASCII up to '}' (the HUD fonts stop there), plus the three
    // Windows-1252 punctuation marks the renderer knows to skip.
    return (c >= 32 && c <= 125) || c == 0x92 || c == 0x96 || c == 0x97;
}

TEST(WonderTexts, EveryDescriptionHasItsCatalogueLength) {
    for (std::size_t i = 0; i < kWonderDescriptions.size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_EQ(kWonderDescriptions[i].size(), kExpected[i].length) << "index " << i;
    }
}

TEST(WonderTexts, OnlyTheGizaTextHasAParagraphBreak) {
    for (std::size_t i = 0; i < kWonderDescriptions.size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        std::string_view text = kWonderDescriptions[i];
        if (i == kTwoParagraphIndex) {
            const std::size_t at = text.find(kParagraphBreak);
            ASSERT_NE(at, std::string_view::npos);
            EXPECT_EQ(text.find(kParagraphBreak, at + 1), std::string_view::npos);
            // Both paragraphs must carry text, or the HUD shows a dangling blank line.
            EXPECT_GT(at, 0u);
            EXPECT_LT(at + kParagraphBreak.size(), text.size());
            std::string_view before = text.substr(0, at);
            std::string_view after = text.substr(at + kParagraphBreak.size());
            EXPECT_EQ(before.find_first_of("\n\r"), std::string_view::npos);
            EXPECT_EQ(after.find_first_of("\n\r"), std::string_view::npos);
        } else {
            EXPECT_EQ(text.find_first_of("\n\r"), std::string_view::npos);
        }
    }
}

TEST(WonderTexts, BytesAreDrawableOrKnownPunctuation) {
    for (std::size_t i = 0; i < kWonderDescriptions.size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        std::string_view text = kWonderDescriptions[i];
        for (std::size_t k = 0; k < text.size(); ++k) {
            const auto c = static_cast<unsigned char>(text[k]);
            // The paragraph break is checked separately above.
            if (i == kTwoParagraphIndex && (c == '\n' || c == '\r')) continue;
            EXPECT_TRUE(isAllowedByte(c)) << "byte " << static_cast<int>(c) << " at " << k;
        }
    }
}

TEST(WonderTexts, ParagraphsAreTidyForTheWordWrapper) {
    // Stray blanks would start or end wrapped lines with empty space, and a
    // missing full stop leaves the callout looking cut off.
    for (std::size_t i = 0; i < kWonderDescriptions.size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        std::string_view text = kWonderDescriptions[i];
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.front(), ' ');
        EXPECT_EQ(text.back(), '.');
        EXPECT_EQ(text.find("  "), std::string_view::npos);
        EXPECT_EQ(text.find(" \n"), std::string_view::npos);
        EXPECT_EQ(text.find("\r "), std::string_view::npos);
    }
}

}  // namespace
}  // namespace velmora
