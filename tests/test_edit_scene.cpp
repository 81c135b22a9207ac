// The editor's lighting and cutscene commands, headless: each edit with its undo and redo, the level source's
// own keys, names and text conversion, the engine's script rules on each event, the source round trip, the
// cutscene run to a tick, and the problems of lights, the lightmap, sound cues and texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cutscene/script_rules.h"
#include "tests/edit_session_fixture.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_source.h"
#include "tools/common/png_io.h"
#include "tools/edit/edit_commands.h"
#include "tools/edit/edit_scene.h"

namespace {

// Stops at the first NUL, so whatever lies behind a text in its fixed array is not compared, and
// the array must hold a NUL. The result is in the level's own Windows-1251 bytes, not UTF-8.
std::string Text(const std::array<char, kLevelTextBytes>& t) { return std::string(t.data()); }

TEST(EditScene, EachEditIsUndoneAndRedoneExactly) {
  struct Case {
    const char* line;
    std::function<bool(const LevelBuilder&)> done;
  };
  // Each line runs on the level that the setup below builds, so the indices count from there:
  // light 0, text 0 and events 0 and 1 already exist before the line does.
  const Case cases[] = {
      {"light add 500 600 radius=300 type=pulse flicker=on colour=0x00FF80",
       [](const LevelBuilder& l) {
         // Index 1, because the setup has added light 0. The flags are compared whole: a new light
         // is active without being told so, and flicker=on adds just its own bit.
         const LightSource& n = l.lights[1];
         return l.lights.size() == 2 && n.x == 500 && n.y == 600 && n.radius == 300 && n.type == 4 &&
                n.flags == (kLightFlagActive | kLightFlagFlicker) && n.colour == 0x00FF80u &&
                n.baseIntensity == kNewLightIntensity && n.intensity == kNewLightIntensity;
       }},
      // The other keys stay; a new intensity is the current one too unless current is given.
      {"light set 0 intensity=90 active=off",
       [](const LevelBuilder& l) {
         // The setup gave intensity 50, radius 100 and line of sight. Switching active off must
         // clear that one bit and leave line of sight standing alone; the radius and colour show
         // that keys not named keep their values.
         const LightSource& n = l.lights[0];
         return n.baseIntensity == 90 && n.intensity == 90 && n.flags == kLightFlagLineOfSight &&
                n.radius == 100 && n.colour == 0x112233u;
       }},
      {"light set 0 current=20 intensity=90",
       [](const LevelBuilder& l) { return l.lights[0].baseIntensity == 90 && l.lights[0].intensity == 20; }},
      {"light move 0 700 800", [](const LevelBuilder& l) { return l.lights[0].x == 700 && l.lights[0].y == 800; }},
      {"light delete 0", [](const LevelBuilder& l) { return l.lights.empty(); }},
      {"lighting mode=dynamic ambient=12 flashlight=off flashlight_cone=20",
       [](const LevelBuilder& l) {
         // The range of 384 and the marker of 1 are not in the command: they are what a new level
         // holds and must survive a partial change.
         return l.lighting.mode == kLightingDynamic && l.lighting.ambient == 12 && l.lighting.flashlightOn == 0 &&
                l.lighting.flashlightCone == 20 && l.lighting.flashlightRange == 384 && l.lighting.marker == 1;
       }},
      {"lightmap 3 4 0xABCDEF",
       [](const LevelBuilder& l) {
         // The lightmap is stored by rows of 32 cells, so cell (3, 4) is at 4 * 32 + 3 = 131. Its
         // neighbour at 132 still has the setup's 0x101010, which shows that a single cell was
         // painted.
         return l.lightmap[4 * 32 + 3] == 0xABCDEFu && l.lightmap[4 * 32 + 4] == 0x101010u;
       }},
      {"lightmap rect 9 6 7 5 0x010203",  // corners in either order, inclusive
       [](const LevelBuilder& l) {
         // Corners (9, 6) and (7, 5) are put in order as columns 7..9 and rows 5..6. Two opposite
         // corners are checked as painted, and (9, 7), one row below, as untouched.
         return l.lightmap[5 * 32 + 7] == 0x010203u && l.lightmap[6 * 32 + 9] == 0x010203u &&
                l.lightmap[7 * 32 + 9] == kDefaultLightmapColour;
       }},
      {"lightmap fill 4 4 0x0000FF",  // the 4-connected cells of the same colour only
       [](const LevelBuilder& l) {
         // The setup painted (4, 4) and (5, 4) alike, so the fill from the first must reach the
         // second and stop at the default colour around them.
         return l.lightmap[4 * 32 + 4] == 0x0000FFu && l.lightmap[4 * 32 + 5] == 0x0000FFu &&
                l.lightmap[0] == kDefaultLightmapColour;
       }},
      {"text add \"Два \\\"слова\\\"\\nи строка\"",
       [](const LevelBuilder& l) {
         // One byte per Cyrillic letter: the UTF-8 of the command has become Windows-1251, where
         // the first letter is 0xC4. The command's backslash escapes have become a plain quote and
         // a line feed.
         return l.texts.size() == 2 &&
                Text(l.texts[1]) == "\xC4\xE2\xE0 \"\xF1\xEB\xEE\xE2\xE0\"\n\xE8 \xF1\xF2\xF0\xEE\xEA\xE0";
       }},
      {"text set 0 bye", [](const LevelBuilder& l) { return Text(l.texts[0]) == "bye"; }},
      {"event add 5 fade 16 20",  // after the events of its time, before the end
       [](const LevelBuilder& l) {
         // The setup's events are at ticks 0 and 30, so one added at 5 lands between them at index
         // 1 and the end moves to index 2.
         return l.events.size() == 3 && l.events[1].opcode == kOpFade && l.events[1].paramA == 16 &&
                l.events[1].paramB == 20 && l.events[2].opcode == kOpEnd;
       }},
      {"event add 0 sound 0 loop",
       [](const LevelBuilder& l) { return l.events[1].opcode == kOpSoundCue && l.events[1].flag == 1; }},
      {"event delete 0",
       [](const LevelBuilder& l) { return l.events.size() == 1 && l.events[0].opcode == kOpEnd; }},
      {"cutscene autostart on", [](const LevelBuilder& l) { return l.scriptFlags == kScriptFlagAutostart; }},
  };
  // The state that the cases' indices and expected leftovers depend on; a change here shifts them.
  // The two equal lightmap cells are the patch for the fill, and the events are a caption at 0 and
  // the end at 30.
  const std::vector<std::string> setup = {
      "light add 300 300 radius=100 intensity=50 line_of_sight=true colour=0x112233",
      "lightmap rect 4 4 5 4 0x101010", "text add hello.wav", "event add 0 show-caption 0 10", "event add 30 end"};
  for (const Case& c : cases) ExpectUndoneAndRedoneExactly(setup, c.line, c.done);
}

TEST(EditScene, ALightOrTheLightmapMakesAVersionFiveLevelAndTheScriptAVersionFourOne) {
  auto s = NewSession();
  EXPECT_EQ(Lines(*s, {"text add hi", "event add 0 end"}), "text 0\nevent 0\n");
  // Byte 4 of the serialized level is where its version is read here.
  EXPECT_EQ(LevelFileBytes(s->model)[4], 4);
  EXPECT_EQ(Lines(*s, {"light add 100 100"}), "light 0\n");
  EXPECT_EQ(LevelFileBytes(s->model)[4], 5);
  // The three undos take back the light, the event and the text, in that order. The 5 that follows
  // can then come from the lightmap alone.
  Lines(*s, {"undo", "undo", "undo", "lightmap 1 1 0x000000"});
  EXPECT_EQ(LevelFileBytes(s->model)[4], 5);
}

TEST(EditScene, BadLinesAreRefusedWithTheirReasonAndChangeNothing) {
  struct Case {
    const char* line;
    const char* message;
  };
  // A message may be just a part of the full error, since it is searched for and not compared
  // whole. Where the engine words the refusal, the case gives the bare command prefix; the next
  // test compares that wording in full. In the last such case 65530 + 10 = 65540 runs past the
  // largest 16-bit tick, 65535.
  const Case cases[] = {
      // The level source's own keys, ranges and names.
      {"light add 100 100 radius=0", "light add: \"radius\" is 0, not in 1..2048"},
      {"light add 100 100 type=strobe", "light add: \"type\""},
      {"light add 100 100 colour=0x1000000", "colour\" must be a colour 0x000000..0xFFFFFF"},
      {"light add 100 100 glow=3", "glow"},
      {"light add 100 100 type=flash",
       "light add: type 3 is not 0, 1 or 4"},  // the engine's rule over the source's
      {"light add 100 100 active=maybe", "light add: active must be on or off, not \"maybe\""},
      {"light add 100 100 radius=1\"]", "light add: radius must be a number"},
      {"light add 100 100 type=a\"b", "light add: type: \"a\\\"b\" is not a name"},
      {"light add 100 100 at=5", "light add: the position is X Y"},
      {"light add 2048 100", "light add: X must be a whole number 0..2047"},
      {"light set 0 radius=5", "light set: the level has no lights"},
      {"lighting mode=bright", "lighting: \"mode\""},
      {"lighting flashlight_cone=97", "lighting: \"flashlight_cone\" is 97, not in 1..96"},
      {"lighting marker=2", "marker"},
      {"lightmap 1 1 0x12345", "lightmap: COLOUR must be 0xRRGGBB, not \"0x12345\""},
      {"lightmap 32 1 0x123456", "lightmap: X must be a whole number 0..31"},
      {"lightmap rect 1 1 2 2", "lightmap rect: needs X0 Y0 X1 Y1 COLOUR"},
      // Texts as the source converts them.
      {"text add \"\xE2\x98\x83\"", "text add: text 0: the character U+2603 has no Windows-1251 byte"},
      {"text add \"\xC3\"", "invalid utf-8"},
      {"text set 0 x", "text set: the level has no texts"},
      // Events as the source's script reads them, then the engine's rules.
      {"event add 0 jump 1", "event add: \"jump\" is not one of end, wait"},
      {"event add 70000 end", "event add: \"70000\" is not a time in ticks 0..65535"},
      {"event add 0 wait", "event add: wait takes TICKS"},
      {"event add 0 fade 16", "event add: fade takes LEVEL TICKS"},
      {"event add 0 wait 1\"\"\"", "event add: \"1\\\"\\\"\\\"\" is not a script word"},
      {"event add 0 wait 4000", "event add: "},
      {"event add 0 show-caption 0 10", "event add: "},    // no text 0
      {"event add 0 move-camera 10 10 5", "event add: "},  // into the wall ring
      {"event add 0 fade 17 5", "event add: "},
      {"event add 0 change-level 0", "event add: "},  // no portal 0
      {"event add 65530 wait 10", "event add: "},
      {"event delete 0", "event delete: the script has no events"},
      {"cutscene autostart yes", "cutscene autostart: say on or off, not \"yes\""},
      {"view v.png tick=3", "view: tick: the level has no cutscene"},
  };
  for (const Case& c : cases) {
    // A new session for each case keeps the level without lights, texts or events, which several
    // of the messages depend on.
    auto s = NewSession();
    const std::vector<uint8_t> before = LevelFileBytes(s->model);
    CommandResult r = RunEditCommand(*s, c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << " gave: " << r.error;
    // Equal file bytes show that nothing saved has changed; the empty undo list shows that the
    // refused line left no step behind, not even one that does nothing.
    EXPECT_EQ(LevelFileBytes(s->model), before) << c.line;
    EXPECT_TRUE(s->model.undo.empty()) << c.line;
  }
}

// Each event is refused exactly when the engine's loader would refuse a script holding it.
TEST(EditScene, AnEventIsRefusedWithTheEnginesOwnRuleAndMessage) {
  auto s = NewSession();
  // Texts 0, 1 and 2 are a caption, a sound name and a name with a space; there is no text 3. The
  // cell walled here is the one the camera is sent to below: 416 / 64 = 6.5, the middle of cell 6
  // on both axes.
  Lines(*s, {"text add \"A caption\"", "text add door.wav", "text add \"bad name\"", "cell 6 6 1"});
  LevelGrid grid;
  // Copied after the wall is set, so the engine and the editor judge the same grid. One copy is
  // enough, as the loop adds and undoes events without touching cells.
  std::copy(std::begin(s->model.level.grid), std::end(s->model.level.grid), grid.cells);
  // Many lines come in pairs on either side of a limit, such as 2047 and 2048, or 511 and 512. The
  // last two end at 65000 + 536 = 65536 and at 65535, around the 16-bit maximum. No verdict is
  // written down: the engine's own check supplies it.
  const char* lines[] = {"0 wait 3600",
                         "0 wait 3601",
                         "0 move-camera 416 416 10",
                         "0 move-camera 2047 416 10",
                         "0 move-camera 2048 416 10",
                         "0 turn-camera 511 1",
                         "0 turn-camera 512 1",
                         "0 show-caption 1 60",
                         "0 show-caption 3 60",
                         "0 sound 1",
                         "0 sound 2",
                         "0 sound stop",
                         "0 fade 16 3600",
                         "0 fade 17 1",
                         "0 change-level 0",
                         "65535 hide-caption",
                         "65000 fade 0 536",
                         "65000 fade 0 535"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::vector<std::string> words;
    // Splits at single spaces. The space appended to the line pushes out the last word, and w is
    // declared in the loop header so that it lasts from one character to the next.
    for (std::string w; const char c : std::string(line) + " ") {
      if (c == ' ') {
        words.push_back(w);
        w.clear();
      } else {
        w += c;
      }
    }
    ScriptEvent e;
    std::string why;
    // The words themselves must be readable here, so that a refusal further on comes from the
    // script rules and not from parsing.
    ASSERT_TRUE(EventFromWords(words, e, &why)) << why;
    ScriptEvent script[2] = {e, ScriptEvent{}};
    // The second event takes the same time, so that the order of times cannot be what gets the
    // pair refused.
    script[1].time = e.time;
    // Zeroed first, then filled from the model: the engine's check wants plain arrays of
    // kTextCapacity bytes, not the level's own text type.
    char texts[3][kTextCapacity] = {};
    for (int t = 0; t < 3; ++t)
      std::copy_n(s->model.level.texts[static_cast<size_t>(t)].begin(), kTextCapacity, texts[t]);
    LevelLoadError fault;
    const bool engineTakes = ValidateScript(script, 2, texts, 3, 0, grid, 0, &fault) != 0;
    CommandResult r = RunEditCommand(*s, std::string("event add ") + line);
    EXPECT_EQ(r.ok, engineTakes) << r.error;
    // Leaves the script empty for the next line. It must depend on success: a refused add records
    // no step, so an undo after it would take back the wall at (6, 6) or, later, a text.
    if (r.ok) Lines(*s, {"undo"});
    if (!engineTakes) {
      char reason[256];
      // Compared whole, so the editor must pass on the engine's sentence unchanged behind its
      // prefix. The fault is read only here, after a refusal has filled it.
      EXPECT_EQ(r.error, std::string("event add: ") + FormatLevelLoadError(fault, reason, sizeof reason));
    }
  }
  // The end comes last and once.
  Lines(*s, {"event add 100 end"});
  EXPECT_NE(RunEditCommand(*s, "event add 100 end").error.find("already ends"), std::string::npos);
  // Accepted although 200 is later than the end's 100, which leaves the times out of order. That
  // shows only when the whole level is checked with the engine, not at the edit.
  Lines(*s, {"event add 200 wait 1"});
  EXPECT_EQ(s->model.level.events.back().opcode, kOpEnd) << "a later event still goes before the end";
  LevelProblem refusal;
  EXPECT_FALSE(CheckWithEngine(s->model, &refusal)) << "the end at 100 now follows an event at 200";
  EXPECT_NE(refusal.text.find("the engine refuses the level"), std::string::npos);
}

TEST(EditScene, TheSourceWrittenReadsBackAsTheSameLevelAndTheScriptTextIsTheSources) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto s = NewSession();
  // The values differ from one another on purpose of coverage: a current intensity apart from the
  // base one, flicker written as 1, a filled lightmap with one odd cell, a text with a line break,
  // and sound both started and stopped.
  Lines(*s, {"light add 300 310 type=pulse decay=3 current=10", "light add 900 900 type=static flicker=1",
             "lighting mode=baked ambient=7", "lightmap fill 0 0 0x203040", "lightmap 5 5 0xFFFFFF",
             "text add \"Привет\\nмир\"", "text add door.wav", "event add 0 show-caption 0 60",
             "event add 0 sound 1 loop", "event add 10 move-camera 200 300 30", "event add 40 sound stop",
             "event add 90 end", "cutscene autostart on", "save round.toml"});
  EXPECT_EQ(Lines(*s, {"script"}),
            "0 show-caption 0 60\n0 sound 1 loop\n10 move-camera 200 300 30\n40 sound stop\n90 end\n");
  // A second session, so that nothing but the saved file can carry the level over.
  auto back = NewSession();
  Lines(*back, {"open round.toml"});
  // Comparing the serialized levels covers all that the level file holds, including the order of
  // lights, texts and events.
  EXPECT_EQ(LevelFileBytes(back->model), LevelFileBytes(s->model));
  LevelProblem refusal;
  EXPECT_TRUE(CheckWithEngine(back->model, &refusal)) << refusal.text;
}

TEST(EditScene, TheCutsceneAtATickIsTheGamesRunOfIt) {
  auto s = NewSession();
  Lines(*s, {"text add One", "event add 0 show-caption 0 20", "event add 0 move-camera 400 160 40",
             "event add 10 fade 16 10", "event add 50 end"});
  CutsceneState scene;
  CutsceneAtTick(s->model.level, 0, scene);
  EXPECT_EQ(scene.active, 1);
  // Cells are 64 units wide, so this is the middle of column 2: 2 * 64 + 32 = 160.
  EXPECT_EQ(scene.camera.x, 2 * 64 + 32) << "from the start pose";
  EXPECT_EQ(scene.captionIndex, -1) << "no event has run before the first tick";
  CutsceneAtTick(s->model.level, 1, scene);
  EXPECT_EQ(scene.captionIndex, 0);
  // The events at 0 run in the first tick. By 41 the camera's 40 ticks, the caption's 20 and the
  // fade that began at 10 and takes 10 are all over, so each is seen at its final value.
  CutsceneAtTick(s->model.level, 41, scene);
  EXPECT_EQ(scene.camera.x, 400);
  EXPECT_EQ(scene.sceneFade, 16);
  EXPECT_EQ(scene.captionIndex, -1) << "the caption's 20 ticks are over";
  CutsceneAtTick(s->model.level, 5000, scene);  // stops where it ends
  EXPECT_EQ(scene.camera.x, 400);
}

TEST(EditScene, TheProblemsListNamesTheLightingAndCutsceneProblems) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto s = NewSession();
  // The order matters. Light 0 at 544 / 64 = 8.5 sits in the walled cell (8, 8), which a light may
  // do with a warning. The camera's target, 300 / 64 = 4.69, is in cell (4, 4), which must be open
  // when the event is added. The euro sign has a Windows-1251 byte, so the text is accepted and
  // only its drawing is a problem.
  Lines(*s, {"cell 8 8 1", "light add 544 544", "light add 600 300", "lighting mode=baked", "text add door.wav",
             "text add \"a\xE2\x82\xAC\"", "event add 0 sound 0", "event add 5 move-camera 300 300 5",
             "event add 10 end", "cell 4 4 1"});  // the camera's target walled after the event was added
  const std::string got = Lines(*s, {"problems"});
  for (const char* want :
       {"cell (8, 8): light 0 is inside a wall", "the lightmap is left at the default colour",
        "event 0: the sound \"door.wav\" is missing (no ./sounds/door.wav)",
        "text 1 has characters the game's font draws as '?'", "cell (4, 4): the engine refuses the level: "}) {
    EXPECT_NE(got.find(want), std::string::npos) << want << " not in:\n" << got;
  }
  // Light 1 is at 600 / 64 = 9.4 and 300 / 64 = 4.7, in the open cell (9, 4), so the list must not
  // mention it.
  EXPECT_EQ(got.find("light 1"), std::string::npos) << got;
  std::filesystem::create_directories("sounds");
  // An empty file is enough to clear the problem, as the sound only has to be there. The folder
  // must be made first, or there would be no file to close.
  std::fclose(std::fopen("sounds/door.wav", "w"));
  // Together with the sound file this settles all the problems but the light in the wall. The
  // exact comparison that follows then shows that each of the others has gone.
  Lines(*s, {"cell 4 4 0", "lightmap 1 1 0x000000", "text set 1 a"});
  EXPECT_EQ(Lines(*s, {"problems"}), "warning: cell (8, 8): light 0 is inside a wall, outside the open grid\n");
}

TEST(EditScene, TextWarningsNameTheTextAndTheCharacter) {
  auto s = NewSession();
  // The warning is printed ahead of the command's own result and does not stop the text from being
  // added; it already names the index the text is about to get.
  EXPECT_EQ(
      Lines(*s, {"text add ok", "text add \"x\xE2\x82\xAC\""}),
      "text 0\nwarning: text 1: '\xE2\x82\xAC' has no glyph in the game's font and is drawn as '?'\ntext 1\n");
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so a comparison
// of two files needs one of them known to have content.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> bytes;
  if (f == nullptr) return bytes;
  // c is an int, so that a byte of 0xFF stays distinct from EOF.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// An imported slot is checked and packed as tarsk-texpack build checks and packs the same picture.
TEST(EditTextures, AnImportedSlotIsPackedAsTexpackPacksIt) {
  // The expected bytes come from the packer program itself, so without it there is nothing to
  // compare with and the test is skipped, not failed.
  if (access(ProgramPath("tarsk-texpack").c_str(), X_OK) != 0) GTEST_SKIP() << "tarsk-texpack is not built";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  std::vector<uint32_t> picture(kTextureTexels);
  // A repeatable picture in which no two texels are alike: the product wraps at 32 bits, and as
  // the factor is odd, its low 24 bits differ for each i. For i = 1 that is 0x3779B1. A texel
  // moved or swapped in packing would therefore show.
  for (int i = 0; i < kTextureTexels; ++i)
    picture[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
  std::filesystem::create_directories("pictures");
  // The packer takes the slot from the 03 in the name, which has to agree with the slot 3 imported
  // below for the packs to match.
  ASSERT_TRUE(WritePng("pictures/03-stone.png", picture.data(), kTextureSize, kTextureSize));
  ASSERT_TRUE(WritePng("small.png", picture.data(), 64, 64));
  std::fclose(std::fopen("empty.png", "w"));
  ProgramRun reference = RunProgram("tarsk-texpack", {"build", "--from", "pictures", "-o", "reference.bin"});
  ASSERT_EQ(reference.exitCode, 0) << reference.err;

  auto s = NewSession();
  // Taken before the import; only the change of this number is checked, not its value.
  const uint32_t generation = s->view.textureGeneration;
  EXPECT_EQ(Lines(*s, {"texture import 3 pictures/03-stone.png"}), "slot 3\n");
  EXPECT_NE(s->view.textureGeneration, generation) << "the next frame sends the textures";
  // The test makes no packs folder, so the save has to create it.
  Lines(*s, {"texture save packs/mine.bin"});
  EXPECT_EQ(FileBytes("packs/mine.bin"), FileBytes("reference.bin"));

  // Saved beside the level by default; kept when the level is saved to another folder.
  std::filesystem::create_directories("level/src");
  // The level must be saved first, since a texture save without a name needs the level's folder.
  // From level/src the pack goes to the textures folder beside src.
  Lines(*s, {"save level/src/map.toml", "texture save"});
  EXPECT_EQ(FileBytes("level/textures/texturepack.bin"), FileBytes("reference.bin"));
  auto reopened = NewSession();
  Lines(*reopened, {"open level/src/map.toml", "texture save again.bin"});
  EXPECT_EQ(FileBytes("again.bin"), FileBytes("reference.bin")) << "the saved pack is the level's on open";

  struct Case {
    const char* line;
    const char* message;
  };
  // The cases also fix the order of the checks: slot 16 is refused before the size of small.png
  // is, and the .bmp ending before the file is looked for, as no such file exists.
  const Case cases[] = {
      {"texture import 3 small.png", "texture import: small.png: is 64x64 pixels, a texture must be 128x128"},
      {"texture import 3 empty.png", "texture import: empty.png: is not a PNG file"},
      {"texture import 3 missing.png", "texture import: missing.png: cannot read"},
      {"texture import 16 small.png", "texture import: SLOT must be a whole number 0..15"},
      {"texture import 3 picture.bmp", "texture import: FILE must end in .png"},
      {"texture save", "texture save: the level has no folder yet"},
  };
  for (const Case& c : cases) {
    // A new session has no level folder, which the last case needs.
    auto fresh = NewSession();
    CommandResult r = RunEditCommand(*fresh, c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << " gave: " << r.error;
  }
}

}  // namespace
