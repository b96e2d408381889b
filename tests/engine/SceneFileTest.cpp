/*
 * Writes scene and template JSON into a temporary folder and tests what a World makes of it. Each
 * test opens a World on that folder and then loads, builds or checks the files by name. The
 * Fielded script gives the loader something to fill in: its registration ties the names used in
 * JSON to members and operations. Good files are judged by the objects that come out of them,
 * broken ones by the exact list of messages and by the absence of any objects.
 */
#include "engine/scene/LoadContext.hpp"
#include "engine/scene/ObjectSwitch.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::TempAssets;

namespace {

enum class Mood { calm, angry };

// A script with a field of every kind scene files can set.
class Fielded : public Script {
public:
    int count = 1;
    float speed = 2.5f;
    bool flag = false;
    std::string label = "x";
    Vec2 offset;
    Color tint;
    Mood mood = Mood::calm;
    Ref<Object> target;
    Ref<Fielded> peer;
    std::vector<Ref<Object>> points;
    std::shared_ptr<const Template> spawn;
    CallList onPress;
    // Neither this nor said is registered as a field, so a scene file can change them only by
    // calling Press or Say. That makes them proof that a call arrived.
    int pressed = 0;
    std::string said;
    void Press() { ++pressed; }
    void Say(std::string text) { said = text; }
};

} // namespace

// The names stand in the order of the enumerators, since nothing else ties "angry" to Mood::angry;
// a new mood needs its name at the same position. The error message for a wrong value lists them
// in this order too. A specialization has to be declared in a namespace that encloses the
// template, so it cannot sit in the unnamed namespace above.
template <> struct engine::EnumNames<Mood> { static constexpr std::array names{"calm", "angry"}; };

// These strings are the JSON keys, so renaming one breaks the files that use it, while renaming
// the C++ member does not. Calls in a file join the type and the operation, as in "Fielded.Press".
ENGINE_REGISTER(Fielded) {
    t.field("count", &Fielded::count);
    t.field("speed", &Fielded::speed);
    t.field("flag", &Fielded::flag);
    t.field("label", &Fielded::label);
    t.field("offset", &Fielded::offset);
    t.field("tint", &Fielded::tint);
    t.field("mood", &Fielded::mood);
    t.field("target", &Fielded::target);
    t.field("peer", &Fielded::peer);
    t.field("points", &Fielded::points);
    t.field("spawn", &Fielded::spawn);
    t.field("onPress", &Fielded::onPress);
    t.operation("Press", &Fielded::Press);
    t.operation("Say", &Fielded::Say);
}

TEST(SceneFile, SetsFieldsReferencesAndCalls) {
    TempAssets assets;
    assets.write("Prefabs/Coin.json",
                 R"({"name": "Coin", "layer": "Enemy", "components": [{"type": "Fielded", "count": 3}],
                                          "children": [{"name": "Shine"}]})");
    // A points to B and B/C, which come later in the file, so references can be resolved only once
    // the objects they name exist. B is inactive and must still be found. The whole number given
    // for speed has to be accepted for a float field.
    assets.write("Scenes/Main Menu.json", R"({"objects": [
        {"name": "A", "position": [1, 2], "rotation": 45, "scale": [-1, 1], "layer": "Player",
         "components": [{"type": "Fielded", "count": 7, "speed": 1, "flag": true, "label": "hi", "offset": [3, 4],
                         "tint": "#ff000080", "mood": "angry", "target": "B/C", "peer": "B", "points": ["A", "B/C"],
                         "spawn": "Coin",
                         "onPress": [{"object": "B", "call": "Fielded.Press"},
                                     {"object": "B", "call": "Fielded.Say", "arg": "hello"}]}]},
        {"name": "B", "active": false, "components": [{"type": "Fielded"}], "children": [{"name": "C"}]},
        {"name": "Placed", "template": "Coin", "position": [5, 0], "fields": {"Fielded": {"label": "placed"}}},
        {"name": "Pointer", "components": [{"type": "Fielded", "target": "Placed/Shine", "enabled": false}]}
    ]})");
    World world(assets.root());
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    Object* a = world.findByName("A");
    ASSERT_NE(a, nullptr);
    auto* f = a->get<Fielded>();
    EXPECT_EQ(f->count, 7);
    EXPECT_EQ(f->speed, 1);
    EXPECT_TRUE(f->flag);
    EXPECT_EQ(f->label, "hi");
    EXPECT_EQ(f->offset, Vec2(3, 4));
    // The last two hex digits of "#ff000080" are alpha: 0x80 is 128, out of 255.
    EXPECT_NEAR(f->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(f->mood, Mood::angry);
    EXPECT_EQ(f->target->name(), "C");
    EXPECT_EQ(f->peer->object().name(), "B");
    EXPECT_EQ(f->points.size(), 2u);
    EXPECT_EQ(a->layerName(), "Player");
    EXPECT_EQ(a->transform().localScale().x, -1);
    EXPECT_EQ(a->transform().localRotation(), 45);
    // Stops the test here if the template is missing, because spawn is dereferenced further down.
    ASSERT_TRUE(f->spawn);

    // Runs both calls of the list. They act on B, which is peer, so the results are read there and
    // not on A.
    f->onPress();
    EXPECT_EQ(f->peer->pressed, 1);
    EXPECT_EQ(f->peer->said, "hello");

    Object* placed = world.findByName("Placed");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->get<Fielded>()->count, 3) << "the template's value";
    EXPECT_EQ(placed->get<Fielded>()->label, "placed") << "the scene's override";
    EXPECT_NE(placed->transform().find("Shine"), nullptr);
    // Objects inside a template instance are reached through the instance's path.
    EXPECT_EQ(world.findByName("Pointer")->get<Fielded>()->target.get(), placed->transform().find("Shine"));
    EXPECT_FALSE(world.findByName("Pointer")->get<Fielded>()->enabled())
        << "\"enabled\": false switches it off";

    // Builds another Coin from the template held by the field, at a position given in code. Its
    // count is again the template's 3, untouched by the override that "Placed" received.
    Object* clone = world.scenes().instantiate(*f->spawn, {9, 9, 0}, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name(), "Coin(Clone)");
    EXPECT_EQ(clone->transform().position(), Vec3(9, 9, 0));
    EXPECT_EQ(clone->get<Fielded>()->count, 3);
    // Here the operation is named without its type, unlike the "Fielded.Press" form in files.
    EXPECT_TRUE(Registry::send(*clone, "Press"));
    EXPECT_EQ(clone->get<Fielded>()->pressed, 1);
}

TEST(SceneFile, AnObjectSwitchBringsInWaitingObjectsAndTakesThemAway) {
    TempAssets assets;
    assets.write("Scenes/Main Menu.json", R"({"objects": [
        {"name": "Switch", "components": [{"type": "ObjectSwitch", "targets": ["Door", "Gone"]}]},
        {"name": "Door", "active": false},
        {"name": "Gone"}
    ]})");
    World world(assets.root());
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    Object* sw = world.findByName("Switch");
    // targets keeps the order of the file, so index 0 is "Door". The switch's reference reaches it
    // although it is inactive.
    Object* door = sw->get<ObjectSwitch>()->targets[0].get();
    ASSERT_NE(door, nullptr);
    // The switch still lists "Gone" at index 1, so both calls below have to cope with a target
    // that no longer exists.
    world.remove(*world.findByName("Gone"));
    world.frame(1.0 / 60);

    EXPECT_TRUE(Registry::send(*sw, "SwitchOn")) << "a removed target is skipped";
    EXPECT_TRUE(door->activeSelf());
    EXPECT_TRUE(Registry::send(*sw, "SwitchOff"));
    EXPECT_FALSE(door->activeSelf());
}

TEST(SceneFile, TerrainRowsBecomeRunsAndTemplates) {
    TempAssets assets;
    assets.write("Prefabs/Coin.json", R"({"name": "Coin", "components": [{"type": "Fielded"}]})");
    // A '.' leaves its cell empty without a legend entry. Rows are written from the top down, so
    // the last one lies on the origin and covers y from 0 to 1.
    assets.write("Scenes/Main Menu.json", R"({"objects": [], "terrain": {"origin": [0, 0], "cell": 1,
        "legend": {"#": {"layer": "Ground", "tile": "Art/t.art#g"}, "c": {"template": "Coin"}},
        "rows": ["..c.",
                 "###.",
                 "#..#"]}})");
    World world(assets.root());
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    Object* terrain = world.findByName("Terrain");
    ASSERT_NE(terrain, nullptr);
    // The coin is not counted here: cells with a template do not end up among the children of
    // "Terrain".
    ASSERT_EQ(terrain->transform().children().size(), 3u) << "the run of three and two single cells";
    Object* run = terrain->transform().children()[0];
    EXPECT_EQ(run->layerName(), "Ground");
    // The run covers x from 0 to 3 in the middle row, y from 1 to 2, and its position is the
    // centre of that box.
    EXPECT_EQ(run->transform().position(), Vec3(1.5f, 1.5f, 0));
    auto coins = world.findAll<Fielded>();
    ASSERT_EQ(coins.size(), 1u);
    // The coin stands in column 2 of the top row, so the centre of its cell is 2 + 0.5 on both
    // axes.
    EXPECT_EQ(coins[0]->transform().position(), Vec3(2.5f, 2.5f, 0));
}

TEST(SceneFile, BrokenFilesAreRefusedWithExactMessages) {
    struct Case {
        const char* scene;
        // Compared as a whole list, so the number of messages and their order matter as well as
        // the text.
        std::vector<std::string> messages;
    };
    const std::string f = "Scenes/Main Menu.json: ";
    // A message names the object by its path, such as A/B for a child, or "(file)" where no object
    // name can be given. Loading does not stop at the first mistake: a wrong count and a wrong
    // speed are both reported. Rows and columns count from 1, so 'x' in "#x" is row 1, column 2.
    // Where onPress is a single object and not a list, the complaint is about the call itself, so
    // that short form is accepted.
    const std::vector<Case> cases{
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         {f + "A: unknown script or component \"Nope\""}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "cuont": 1}]}]})",
         {f + "A: Fielded has no field \"cuont\""}},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Fielded", "count": "3"}]}]}]})",
         {f + "A/B: Fielded.count: expected a whole number, got \"3\""}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "count": 1.5, "speed": true}]}]})",
         {f + "A: Fielded.count: expected a whole number, got a number",
          f + "A: Fielded.speed: expected a number, got true/false"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "target": "Missing"}]}]})",
         {f + "A: Fielded.target: no object \"Missing\" in this file"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "peer": "B"}]}, {"name": "B"}]})",
         {f + "A: Fielded.peer: object \"B\" has no Fielded component"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "mood": "sad"}]}]})",
         {f + "A: Fielded.mood: expected one of \"calm\", \"angry\", got \"sad\""}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "spawn": "Ghost"}]}]})",
         {f + "A: Fielded.spawn: no template \"Ghost\" (looked for Prefabs/Ghost.json)"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "spawn": "../../etc/passwd"}]}]})",
         {f + "A: Fielded.spawn: asset path \"Prefabs/../../etc/passwd.json\" must not leave the content "
              "folder"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "onPress": {"object": "A", "call": "Fielded.Jump"}}]}]})",
         {f + "A: Fielded.onPress: call \"Fielded.Jump\": Fielded has no operation \"Jump\""}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "onPress": {"object": "A", "call": "Fielded.Say", "arg": 3}}]}]})",
         {f + "A: Fielded.onPress: expected text, got a number"}},
        {R"({"objects": [{"name": "A", "layer": "Lava", "colour": 1}]})",
         {f + "A: unknown key \"colour\"",
          f + "A: unknown layer \"Lava\" (layers are listed in Physics.json)"}},
        {R"({"objects": [{"nam": "A"}]})",
         {f + "(file): every object needs a \"name\" (text), got {\"nam\":\"A\"}"}},
        {R"({"objects": [], "terrain": {"rows": ["#x"], "legend": {"#": {"layer": "Ground"}}}})",
         {f + "terrain: row 1, column 2: character 'x' is not in the legend"}},
        {R"({"objects": [{"name": "A",}]})",
         {f + "line 1, column 27: syntax error while parsing object key - unexpected '}'; expected string "
              "literal"}},
        {R"([1, 2])", {f + "(file): expected {\"objects\": [...]} at the top"}},
    };
    for (const Case& c : cases) {
        TempAssets assets;
        assets.write("Scenes/Main Menu.json", c.scene);
        World world(assets.root());
        std::vector<std::unique_ptr<Object>> objects;
        std::vector<std::string> errors;
        // build is called directly because it hands back the messages; loadSceneNow is then tried
        // on the same file and has to refuse it too.
        EXPECT_FALSE(world.scenes().build("Main Menu", objects, errors)) << c.scene;
        EXPECT_EQ(errors, c.messages) << c.scene;
        EXPECT_TRUE(objects.empty());
        EXPECT_FALSE(world.loadSceneNow("Main Menu"));
        EXPECT_TRUE(world.objects().empty()) << "a refused scene makes no objects";
    }
}

TEST(SceneFile, CheckReportsEveryBrokenFile) {
    // Neither scene is loaded in this test. checkAll finds the broken files by itself, including a
    // template that the scene written here does not use.
    TempAssets assets({"Main Menu", "Level"});
    assets.write("Scenes/Level.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    assets.write("Prefabs/Bad.json", R"({"name": "Bad", "components": [{"type": "Fielded", "count": "x"}]})");
    World world(assets.root());
    std::vector<std::string> errors;
    EXPECT_FALSE(world.scenes().checkAll(errors));
    // Scenes are reported before templates, and "Main Menu" adds no message. The extra parentheses
    // keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Scenes/Level.json: A: unknown script or component \"Nope\"",
                          "Prefabs/Bad.json: Bad: Fielded.count: expected a whole number, got \"x\""}));
}
