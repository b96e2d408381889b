/*
 * Checks how the high-score table splits a tab-separated reply into rank, name, stars and score
 * columns, and that the real scene has room for them. The first tests call Show() on a hand-built
 * table and read the column texts. The layout tests open the HighScores scene file as plain JSON:
 * one measures the widest texts with ImGui's fonts at three screen sizes, the other compares the
 * name field's limits with those of the service and the table.
 */
#include "Scripts/HighScoreTable.hpp"

#include "HighScoreService.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Painter.hpp"
#include "engine/ui/UiRect.hpp"
#include "support/TestWorld.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

class HighScoreTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& object = world.create("Table");
        table = &object.add<HighScoreTable>();
        auto column = [&](const char* name) {
            auto& o = world.create(name, &object);
            // A height of 100 at font size 20 gives room for five rows, which the megabyte test
            // counts on; the five rows of the first test just fit.
            o.add<engine::UiRect>().sizeDelta = {200, 100};
            auto& text = o.add<engine::Text>();
            text.fontSize = 20;
            return &text;
        };
        table->rankColumn = column("Rank");
        table->nameColumn = column("Name");
        table->starsColumn = column("Stars");
        table->scoreColumn = column("Score");
        table->message = column("Message");
    }
    std::string rank() const { return table->rankColumn->text; }
    std::string name() const { return table->nameColumn->text; }
    std::string stars() const { return table->starsColumn->text; }
    std::string score() const { return table->scoreColumn->text; }

    engine::World world;
    HighScoreTable* table = nullptr;
};

} // namespace

TEST_F(HighScoreTableTest, RowsGoIntoColumnsWithNamesCutAndNumbersChecked) {
    // 2147483647 with its commas is 13 characters and just fits, while fourteen nines would take
    // 18 and become a question mark. Row x has no valid number at all but keeps its name, and row
    // 4 ends after the name, so its missing cells show question marks too.
    table->Show("1\tAnn\t6\t3000\n"
                "2\tAbcdefghijklmnopqrst\t12\t2147483647\t*\n"
                "\n"
                "3\tÇağrı Şəkər Çağrı Şəkər\t1\t99999999999999\n"
                "x\tBo\t-\t12a\n"
                "4\tCy");
    EXPECT_EQ(rank(), "1\n*2\n3\n?\n4\n") << "the marked row is this device's; an empty line is skipped";
    EXPECT_EQ(name(), "Ann\nAbcdefghijklmnop\nÇağrı Şəkər Çağr\nBo\nCy\n") << "16 characters, not bytes";
    EXPECT_EQ(stars(), "6\n12\n1\n?\n?\n");
    EXPECT_EQ(score(), "3,000\n2,147,483,647\n?\n?\n?\n") << "too long for the column, no number, none";
    EXPECT_EQ(table->message->text, "");
}

TEST_F(HighScoreTableTest, AMessageSpansThePanelAndClearsTheColumns) {
    // The columns are filled first, so that the message has something to clear; the table shown
    // again afterwards must clear the message in turn.
    table->Show("1\tAnn\t6\t3000");
    table->Show("Connecting to server failed!\nPlease try again");
    EXPECT_EQ(table->message->text, "Connecting to server failed!\nPlease try again");
    EXPECT_EQ(name() + rank() + stars() + score(), "");
    table->Show("1\tAnn\t6\t3000");
    EXPECT_EQ(table->message->text, "");
    EXPECT_EQ(name(), "Ann\n");
}

TEST_F(HighScoreTableTest, AMegabyteReplyKeepsOnlyTheRowsThatFit) {
    std::string reply;
    for (int i = 1; reply.size() < (1 << 20); ++i)
        reply +=
            std::to_string(i) + "\tPlayer " + std::to_string(i) + "\t3\t" + std::to_string(i * 10) + "\n";
    table->Show(reply);
    ASSERT_EQ(table->rowsThatFit(), 5u) << "100 units of 20-unit lines";
    EXPECT_EQ(rank(), "1\n2\n3\n4\n5\n");
    EXPECT_EQ(score(), "10\n20\n30\n40\n50\n");
}

// The scene's table, measured with the font it is drawn in at the pixel size each screen gives it:
// the widest content each column admits fits the column, and the columns lie side by side inside the
// panel, which lies inside the screen.
TEST(HighScoreTableLayout, TheWidestCellsFitTheirColumnsAtEverySize) {
    std::ifstream in(std::filesystem::path(EW_TEST_DIR).parent_path() / "Assets" / "Scenes" /
                     "HighScores.json");
    const nlohmann::json scene = nlohmann::json::parse(in);
    nlohmann::json panel;
    for (const auto& object : scene["objects"])
        if (object["name"] == "Canvas")
            for (const auto& child : object["children"])
                if (child["name"] == "Table")
                    panel = child;
    ASSERT_TRUE(panel.is_object());
    struct Cell {
        float x, width, fontSize;
        bool bold;
    };
    std::map<std::string, Cell> cells;
    for (const auto& child : panel["children"]) {
        const auto& rect = child["components"][0];
        if (rect["type"] != "UiRect")
            continue; // the received text, not drawn
        const auto& text = child["components"][1];
        // With the anchor and the pivot at the top left, anchoredPosition x is the cell's left
        // edge counted from the panel's own, which lets the cells be compared with one another and
        // with panelWidth.
        ASSERT_EQ(rect["anchorMin"], nlohmann::json::array({0, 1})) << child["name"];
        ASSERT_EQ(rect["pivot"], nlohmann::json::array({0, 1})) << child["name"];
        cells[child["name"]] = {rect["anchoredPosition"][0], rect["sizeDelta"][0],
                                text.value("fontSize", 14.0f), text.value("bold", false)};
    }
    const float panelWidth = panel["components"][0]["sizeDelta"][0];
    const float panelCentre = panel["components"][0]["anchoredPosition"][0];

    const std::string W16(HighScoreTable::nameCharacters, 'W');
    const std::vector<std::pair<std::string, std::string>> widest{
        {"HeaderRank", "#"},
        {"RankColumn", "*9999"},
        {"HeaderName", "Name"},
        {"NameColumn", W16},
        {"HeaderStars", "Stars"},
        {"StarsColumn", "9999"},
        {"HeaderScore", "Score"},
        {"ScoreColumn", "9,999,999,999"},
        // Names in other scripts, 16 characters each.
        {"NameColumn", "Иван Петров Иван"},
        {"NameColumn", "Çağrı Şəkər Çağr"},
        {"NameColumn", "王小明李雪梅山田太郎김민준さくら"}};
    // Ties the samples to the table's limits: if a limit grows, this stops the test instead of
    // letting it measure text that is no longer the widest.
    ASSERT_EQ(std::string("*9999").size(), HighScoreTable::rankCharacters);
    ASSERT_EQ(std::string("9999").size(), HighScoreTable::starsCharacters);
    ASSERT_EQ(std::string("9,999,999,999").size(), HighScoreTable::scoreCharacters);

    // The inner block destroys the font cache, then the atlas, before the context goes.
    ImGui::CreateContext();
    {
        ImFontAtlas atlas;
        engine::FontCache fonts(atlas);
        for (const auto& [width, height] : {std::pair{800, 480}, {1280, 720}, {1920, 1080}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            // At 800x480 the scale is 2/3 and the canvas 1200 units wide, leaving 600 on either
            // side of the centre; the other two sizes give 1280 units and 640, so the smallest
            // screen is the tightest.
            const float scale = height / 720.0f; // the canvas matches the height of 720 units
            const float canvasWidth = width / scale;
            EXPECT_LE(panelCentre + panelWidth / 2, canvasWidth / 2) << "the panel runs off the screen";
            for (const auto& [name, text] : widest) {
                const Cell& cell = cells.at(name);
                // The first get() asks for the font at this size and the bake makes it; the second
                // returns it for use. want() then queues the text's glyphs, which need a bake of
                // their own before they are looked up and measured.
                fonts.get(nullptr, cell.bold, cell.fontSize * scale);
                fonts.bakeQueued();
                const auto choice = fonts.get(nullptr, cell.bold, cell.fontSize * scale);
                fonts.want(*choice.font, text);
                fonts.bakeQueued();
                // Steps through the UTF-8 text by the byte count of each character. The lookup
                // without fallback matters, as a substitute glyph would hide a missing one and
                // give a false width.
                for (const char* p = text.c_str(); *p;) {
                    unsigned c = 0;
                    p += ImTextCharFromUtf8(&c, p, nullptr);
                    EXPECT_NE(choice.font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                        << name << " has no glyph for U+" << std::hex << c << " of " << text;
                }
                // Measured without wrapping and in screen pixels, so the cell's canvas units are
                // scaled before the comparison.
                const float drawn = choice.font->CalcTextSizeA(choice.pixels, FLT_MAX, 0, text.c_str()).x;
                EXPECT_LE(drawn, cell.width * scale) << name << " cannot hold " << text;
            }
            // Left to right, each column after the last, all inside the panel's frame.
            float right = 0;
            for (const char* name : {"RankColumn", "NameColumn", "StarsColumn", "ScoreColumn"}) {
                const Cell& cell = cells.at(name);
                EXPECT_GE(cell.x, right) << name << " overlaps the column before it";
                right = cell.x + cell.width;
            }
            EXPECT_LE(right, panelWidth - 24) << "the score column runs into the panel's frame";
        }
    }
    ImGui::DestroyContext();
}

// The name field takes no name the bundled service refuses for its size, and every name it takes
// shows whole in the table.
TEST(HighScoreTableLayout, TheNameFieldsLimitsAreTheServicesAndTheTables) {
    std::ifstream in(std::filesystem::path(EW_TEST_DIR).parent_path() / "Assets" / "Scenes" /
                     "HighScores.json");
    const nlohmann::json scene = nlohmann::json::parse(in);
    std::vector<nlohmann::json> fields;
    std::vector<const nlohmann::json*> objects;
    for (const auto& object : scene["objects"])
        objects.push_back(&object);
    // Walks the object tree with a stack, since the field may sit at any depth. The reference
    // points into scene, not into the vector, so it survives pop_back() and the pushes below.
    // value() returns a copy of the components, so fields has to hold copies too.
    while (!objects.empty()) {
        const nlohmann::json& object = *objects.back();
        objects.pop_back();
        for (const auto& component : object.value("components", nlohmann::json::array()))
            if (component["type"] == "InputField")
                fields.push_back(component);
        if (object.contains("children"))
            for (const auto& child : object["children"])
                objects.push_back(&child);
    }
    ASSERT_EQ(fields.size(), 1u);
    // Both limits are needed: 16 three-byte characters take 48 bytes, more than the 40 the service
    // accepts, while 40 plain letters would be cut to 16 by the table. A limit absent from the
    // scene reads as 0 and fails.
    EXPECT_EQ(fields[0].value("byteLimit", 0), highscore::maxNameBytes);
    EXPECT_EQ(fields[0].value("characterLimit", 0), HighScoreTable::nameCharacters);
}
