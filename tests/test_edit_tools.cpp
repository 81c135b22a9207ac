// The editor's drawing tools, history, searches, checks and files, headless: line, outline, rotate and flip,
// prefabs, undo and redo with their texts and the saved state, problems with their severity and `check`, the
// searches, cell names and entity fields, the kind defaults, the content folder, .bak files and the autosave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/edit_session_fixture.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_source_names.h"
#include "tools/edit/edit_commands.h"
#include "tools/edit/edit_files.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// Returns void because a gtest ASSERT may only stand in a void function. When the file cannot be
// opened, the assertion leaves only this helper and the calling test goes on. The "wb" mode
// replaces what the file held and writes the bytes as they are, so the line ends in the text reach
// the disk unchanged.
void WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A file that cannot be opened reads as "(missing)", not as an empty string, so a failed
// comparison tells an absent file from an empty one.
std::string ReadText(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "(missing)";
  char buffer[4096];
  // Appends only the n bytes each read delivered, so a last short block adds nothing stale from
  // the buffer; a read of 0 bytes ends the loop.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// The grid is stored row after row, so cell (5, 6) is at 6 * 32 + 5 = 197. Nothing is
// range-checked: x and y must both lie within 0..31.
uint8_t At(const LevelBuilder& l, int x, int y) { return l.grid[y * kGridSize + x]; }

TEST(EditTools, EachNewEditIsOneStepUndoneAndRedoneExactly) {
  struct Case {
    // Commands that bring the level to the state the edit starts from; they are kept apart from
    // the edit under test.
    std::vector<std::string> setup;
    const char* line;
    // Judges the level by the cells and records the edit should have touched, and by a few it
    // should have left alone.
    std::function<bool(const LevelBuilder&)> done;
  };
  const Case cases[] = {
      {{}, "cell 5 6 pane", [](const LevelBuilder& l) { return At(l, 5, 6) == kCellSeeThrough; }},
      {{},
       "rect 3 3 6 5 door outline",
       [](const LevelBuilder& l) {
         // The rectangle is 4 by 3 cells, so its inside is just (4, 4) and (5, 4), and both must
         // stay empty. (6, 4) lies on the right side between two corners, which shows that the
         // sides are drawn and not only the corners.
         return At(l, 3, 3) == kCellClosedDoor && At(l, 6, 5) == kCellClosedDoor && At(l, 4, 4) == 0 &&
                At(l, 5, 4) == 0 && At(l, 6, 4) == kCellClosedDoor;
       }},
      {{},
       "line 2 2 8 5 wall7",
       [](const LevelBuilder& l) {
         // Counts over the whole grid, so a stray cell anywhere fails the case. The two sevens are
         // unrelated: one is the cell code of wall7, the other the number of columns from 2 to 8.
         int count = 0;
         for (uint8_t c : l.grid) count += c == 7 ? 1 : 0;
         return count == 7 && At(l, 2, 2) == 7 && At(l, 8, 5) == 7;  // one cell a column, ends included
       }},
      {{"cell 3 3 2", "entity add health 200 210"},
       "rotate 3 3 4 3",  // 2x1 turns to 1x2 at the same corner
       [](const LevelBuilder& l) {
         // Cell (3, 3) goes to (3, 3), (4, 3) to (3, 4); the entity at (8, 18) in the clip to (46, 8) of it.
         return At(l, 3, 3) == 2 && At(l, 4, 3) == 0 && l.entities.size() == 1 && l.entities[0].x == 192 + 46 &&
                l.entities[0].y == 192 + 8;
       }},
      {{"cell 3 3 2", "light add 200 210"},
       "flip 3 3 5 3",
       [](const LevelBuilder& l) {
         // The first 192 is the rectangle's left edge (3 * 64) and the second its width (3 cells
         // of 64). The light stood 8 units from the left edge, so mirrored it stands 8 from the
         // right one, at x = 376.
         return At(l, 5, 3) == 2 && At(l, 3, 3) == 0 && l.lights.size() == 1 && l.lights[0].x == 192 + 192 - 8;
       }},
  };
  for (const Case& c : cases) ExpectUndoneAndRedoneExactly(c.setup, c.line, c.done);
}

// Works on a clip built by hand, without a session, so a failure here points at TransformClip or
// LineCells and not at the commands that use them.
TEST(EditTools, TurnsAndMirrorsComeBackToTheStartAndKeepCellCentres) {
  GridClip clip;
  clip.width = 3;
  clip.height = 2;
  // Row by row: 1 2 3 above 4 5 6. Six different values make a wrong turn or mirror visible in any
  // cell.
  clip.cells = {1, 2, 3, 4, 5, 6};
  EntityRecord e;
  e.x = 32;  // the centre of cell (0, 1)
  e.y = 96;
  clip.entities.push_back(e);
  PortalRecord p;
  p.cellX = 2;
  clip.portals.push_back(p);
  // One quarter turn clockwise takes cell (x, y) to (height - 1 - y, x), with the height before
  // the turn. Positions follow the same rule in map units: (32, 96) in a clip 128 high goes to
  // (128 - 96, 32) = (32, 32).
  const GridClip turned = TransformClip(clip, 1, false);
  EXPECT_EQ(turned.width, 2);
  EXPECT_EQ(turned.height, 3);
  // Each new row is an old column read from the bottom up: 4 1, then 5 2, then 6 3.
  EXPECT_EQ(turned.cells, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
  EXPECT_EQ(turned.entities[0].x, 32);  // cell (0, 1) turns to cell (0, 0), centre kept
  EXPECT_EQ(turned.entities[0].y, 32);
  // The portal started on cell (2, 0), so it goes to (2 - 1 - 0, 2) = (1, 2). Portals move by
  // whole cells, entities by map units.
  EXPECT_EQ(turned.portals[0].cellX, 1);
  EXPECT_EQ(turned.portals[0].cellY, 2);
  // A mirror undoes itself and four quarter turns make a full one, so both rounds must end at the
  // start. The turns swap width and height each time, so the round also covers clips of the turned
  // shape.
  for (bool flip : {false, true}) {
    GridClip back = TransformClip(clip, 0, flip);
    for (int i = 0; i < 4; ++i) back = TransformClip(back, 1, false);
    back = TransformClip(back, 0, flip);
    EXPECT_EQ(back.cells, clip.cells);
    EXPECT_EQ(back.entities[0].x, 32);
    EXPECT_EQ(back.entities[0].y, 96);
    EXPECT_EQ(back.portals[0].cellX, 2);
  }
  // A line from a cell to itself is that one cell, neither empty nor doubled. Results are grid
  // indices: 4 * 32 + 4 = 132.
  EXPECT_EQ(LineCells(4, 4, 4, 4), std::vector<int32_t>{4 * kGridSize + 4});
  // A pure diagonal steps both ways at once, 33 indices at a time (one row of 32 plus one column),
  // with no extra cells at the corners.
  EXPECT_EQ(LineCells(1, 1, 3, 3), (std::vector<int32_t>{33, 66, 99}));
}

TEST(EditTools, UndoAndRedoSayWhatTheyTookBackAndTheSavedStateIsKnownAgain) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto s = NewSession();
  Lines(*s, {"save a.toml"});
  EXPECT_FALSE(s->model.dirty);
  // The quotes around door are part of the typed line only; the history texts below show the word
  // without them.
  Lines(*s, {"rect 10 10 18 18 0", "cell 4 4 \"door\""});
  EXPECT_TRUE(s->model.dirty);
  // Oldest step first. Two spaces mark a step that is in effect, "- " one that is undone and can
  // be redone.
  EXPECT_EQ(Lines(*s, {"history"}), "  rect 10 10 18 18 0\n  cell 4 4 door\n");
  EXPECT_EQ(Lines(*s, {"undo"}), "undo: cell 4 4 door\n");
  EXPECT_EQ(Lines(*s, {"undo"}), "undo: rect 10 10 18 18 0\n");
  EXPECT_FALSE(s->model.dirty) << "undo came back to the saved level";
  EXPECT_EQ(Lines(*s, {"history"}), "- rect 10 10 18 18 0\n- cell 4 4 door\n");
  EXPECT_EQ(Lines(*s, {"redo"}), "redo: rect 10 10 18 18 0\n");
  EXPECT_TRUE(s->model.dirty);
  const std::vector<HistoryStep> h = History(s->model);
  // An ASSERT, since the next lines index both steps and would read past the end of a shorter
  // list.
  ASSERT_EQ(h.size(), 2u);
  EXPECT_TRUE(h[0].done);
  EXPECT_FALSE(h[1].done);
  // A stroke collapsed into one step undoes at once, under its own text.
  const size_t depth = s->model.undo.size();
  // The undo count was taken before these three edits, so CollapseUndo merges only what lies above
  // it and leaves the rect step below as a step of its own.
  Lines(*s, {"cell 1 1 1", "cell 2 1 1", "cell 3 1 1"});
  CollapseUndo(s->model, depth, "paint 3 cells");
  EXPECT_EQ(Lines(*s, {"undo"}), "undo: paint 3 cells\n");
  // The first and last cell of the stroke stand for the whole: a collapse that kept only one of
  // the three edits would leave the other end wrong.
  EXPECT_EQ(At(s->model.level, 1, 1), 0);
  EXPECT_EQ(At(s->model.level, 3, 1), 0);
  EXPECT_EQ(Lines(*s, {"redo"}), "redo: paint 3 cells\n");
  EXPECT_EQ(At(s->model.level, 3, 1), 1);
  // A new edit after an undo leaves no way back to the saved state by redo: the mark stays.
  Lines(*s, {"undo", "undo", "cell 5 5 1"});
  // The two undos take back the stroke and the rect, which is the saved level again; the new cell
  // then moves away from it on another path.
  EXPECT_TRUE(s->model.dirty);
}

TEST(EditTools, ProblemsHaveASeverityAndCheckFailsTheBatchWhileAnErrorRemains) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto s = NewSession();
  // "content ." names a folder that lacks the portal's file used further down; without a folder
  // portals could not be checked. The wall in column 10 cuts the map in two, and both lights fall
  // in its cell (10, 10), as 650 / 64 and 660 / 64 are both 10.
  Lines(*s, {"content .", "rect 10 0 10 31 wall", "light add 650 650", "cell 10 10 wall", "light add 660 660"});
  std::vector<LevelProblem> problems = FindProblems(s->model);
  EXPECT_FALSE(HasErrors(problems)) << "unreachable cells and a light in a wall are hints";
  bool lightPlaced = false;
  // Both lights share a cell, so the cell alone could not tell them apart; the index 1 must come
  // with the problem. Looking through the whole list keeps the test free of the order of the
  // hints.
  for (const LevelProblem& p : problems) lightPlaced |= p.light == 1 && p.cellX == 10 && p.cellY == 10;
  EXPECT_TRUE(lightPlaced) << "a light's problem names the light";
  EXPECT_NE(Lines(*s, {"check"}).find("check: no errors\n"), std::string::npos);

  // Makes two separate errors: a portal cell that has no portal record, and a portal whose
  // destination is not in the content folder.
  Lines(*s, {"cell 6 6 portal", "portal add 3 3 gone.dat 2 2 0"});
  problems = FindProblems(s->model);
  ASSERT_TRUE(HasErrors(problems));
  EXPECT_EQ(problems[0].severity, ProblemSeverity::kError);
  const std::string printed = Lines(*s, {"problems"});
  // rfind with position 0 matches only at the very start, so this also requires the engine's
  // refusal to be the first line printed.
  EXPECT_EQ(printed.rfind("error: cell (6, 6): the engine refuses the level: ", 0), 0u) << printed;
  // The cut-off part is columns 11 to 30 by rows 1 to 30, inside the border walls: 20 * 30 = 600
  // cells, reported at its first cell (11, 1).
  EXPECT_NE(printed.find("warning: cell (11, 1): 600 cells the start cannot reach"), std::string::npos) << printed;
  EXPECT_NE(printed.find("error: cell (3, 3): portal 0: destination \"gone.dat\" is missing"), std::string::npos)
      << printed;
  CommandResult check = RunEditCommand(*s, "check");
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.exitCode, 3);
  EXPECT_EQ(check.error, "check: 2 errors remain");
  EXPECT_EQ(check.output, printed) << "check prints what problems prints";

  // The checks above need no program and have run by now; the skip leaves out only the batch runs
  // below.
  if (access(ProgramPath("tarsk-edit").c_str(), X_OK) != 0) GTEST_SKIP() << "tarsk-edit is not built";
  WriteText("bad.txt", "cell 6 6 portal\ncheck\nsave never.toml\n");
  ProgramRun run = RunProgram("tarsk-edit", {"--batch", "bad.txt"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "bad.txt:2: check: 1 error remains\n");
  EXPECT_NE(access("never.toml", F_OK), 0);
  WriteText("good.txt", "check\nsave fine.toml\n");
  run = RunProgram("tarsk-edit", {"--batch", "good.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(EditTools, SearchesListEachResultWithItsPlace) {
  auto s = NewSession();
  Lines(*s, {"entity add enemy 300 300", "entity add health 100 420", "entity add enemy 700 160",
             "cell 3 8 portal", "portal add 3 8 two.dat 2 2 0", "cell 5 8 portal",
             "portal add 5 8 three.dat 2 2 0", "cell 7 7 door", "cell 9 2 door"});
  // The numbers are places in the level's entity list, not counts of matches: the health entity
  // holds 1, so the enemies are 0 and 2. Cells come from dividing by 64 and dropping the rest, as
  // 700 / 64 gives 10.
  EXPECT_EQ(Lines(*s, {"find entity enemy"}),
            "entity 0 at (300, 300) in cell (4, 4)\nentity 2 at (700, 160) in cell (10, 2)\n2 found\n");
  EXPECT_EQ(Lines(*s, {"find portal three.dat"}), "portal 1 to \"three.dat\" on cell (5, 8)\n1 found\n");
  // Cells are listed in grid order, row by row, so (9, 2) comes before (7, 7) although it was
  // placed later.
  EXPECT_EQ(Lines(*s, {"find cell door"}), "cell (9, 2)\ncell (7, 7)\n2 found\n");
  // A known kind with no match succeeds with "0 found"; an unknown kind, as in the last search
  // below, is an error.
  EXPECT_EQ(Lines(*s, {"find entity key"}), "0 found\n");
  const std::vector<FoundPlace> found = FindEntities(s->model.level, "health");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].entity, 1);
  EXPECT_EQ(found[0].cellX, 1);
  EXPECT_EQ(found[0].cellY, 6);
  EXPECT_EQ(FindPortals(s->model.level, "*").size(), 2u);
  CommandResult r = RunEditCommand(*s, "find entity dragon");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("find entity: KIND \"dragon\" is not"), std::string::npos) << r.error;
}

TEST(EditTools, CellNamesAndEntityFieldsComeFromOneTable) {
  // Every code has one name, and every name, grid character and number reads back as its code.
  ASSERT_EQ(CellCodeNames().size(), 16u);
  for (const CellCodeName& n : CellCodeNames()) {
    // Starts at 99, which no cell code uses, so a lookup that reports success without setting the
    // code is caught.
    uint8_t code = 99;
    EXPECT_TRUE(CellCodeOfWord(n.name, &code, nullptr)) << n.name;
    EXPECT_EQ(code, n.code) << n.name;
    EXPECT_TRUE(CellCodeOfWord(std::string(1, level_source::kCellChars[n.code]), &code, nullptr));
    EXPECT_EQ(code, n.code);
    EXPECT_TRUE(CellCodeOfWord(std::to_string(n.code), &code, nullptr));
    EXPECT_EQ(code, n.code);
  }
  EXPECT_STREQ(CellCodeNameOf(kCellClosedDoor), "door");
  EXPECT_STREQ(CellCodeNameOf(kCellSeeThrough), "pane");
  EXPECT_STREQ(CellCodeNameOf(kCellPortal), "portal");
  EXPECT_STREQ(CellCodeNameOf(1), "wall");
  std::string why;
  uint8_t code = 0;
  EXPECT_FALSE(CellCodeOfWord("window", &code, &why));
  EXPECT_NE(why.find("door"), std::string::npos) << why;

  // Fields out of an entity and back as a command give the same entity.
  auto s = NewSession();
  Lines(*s, {"entity add enemy 300 300 health=60 speed=3 range=200", "entity add auto 400 400 sprite=12"});
  for (int32_t i = 0; i < 2; ++i) {
    const EntityRecord before = s->model.level.entities[static_cast<size_t>(i)];
    // Goes from the record to fields, to a command line, and back through the command parser, so a
    // field lost or misread on the way shows as a changed behaviour word or sprite.
    EntityFields f = EntityFieldsOf(before);
    Lines(*s, {EntitySetLine(i, f)});
    EXPECT_EQ(s->model.level.entities[static_cast<size_t>(i)].behaviour, before.behaviour);
    EXPECT_EQ(s->model.level.entities[static_cast<size_t>(i)].sprite, before.sprite);
  }
  EntityFields f = EntityFieldsOf(s->model.level.entities[0]);
  EXPECT_EQ(f.kind, "enemy");
  EXPECT_EQ(f.health, 60);
  EXPECT_EQ(f.range, 200);
  f.health = 90;
  f.kind = "barrel";
  Lines(*s, {EntitySetLine(0, f)});
  // The behaviour word packs four bytes: kind lowest, then health, speed and range. Speed 3 and
  // range 200 were not touched, so they must survive the change of kind and health. The u suffix
  // matters: 200 << 24 is too large for a signed 32-bit int.
  EXPECT_EQ(s->model.level.entities[0].behaviour,
            static_cast<uint32_t>(kKindBarrel) | (90u << 8) | (3u << 16) | (200u << 24));
  // Tries both sides of each upper limit, one above it and the limit itself, so a range in the
  // table that the command does not honour fails here.
  for (const EntityFieldInfo& info : EntityFieldTable()) {
    EXPECT_FALSE(
        RunEditCommand(*s, "entity set 0 " + std::string(info.key) + "=" + std::to_string(info.high + 1)).ok)
        << info.key << " above its range";
    EXPECT_TRUE(RunEditCommand(*s, "entity set 0 " + std::string(info.key) + "=" + std::to_string(info.high)).ok)
        << info.key;
  }
}

TEST(EditTools, EachKindsDefaultSpriteIsOneTheEngineReadsAsThatKind) {
  auto s = NewSession();
  for (const EntityKindDefault& d : EntityKindDefaults()) {
    SCOPED_TRACE(d.kind);
    CommandResult r = RunEditCommand(*s, "entity add " + std::string(d.kind) + " 300 300");
    // A sprite of 0 in the table means the kind has no default, so adding it without naming a
    // sprite must fail.
    if (d.sprite == 0) {
      EXPECT_FALSE(r.ok) << "a kind without a sprite of its own asks for one";
      continue;
    }
    ASSERT_TRUE(r.ok) << r.error;
    const EntityRecord& e = s->model.level.entities.back();
    EXPECT_EQ(e.sprite, d.sprite);
    // A fresh world holding just this one record, so the state at index 0 can only come from it.
    // InitEntityStates then settles the kind, and its name must match the one the editor was
    // given.
    auto world = std::make_unique<World>();
    world->entities.entityCount = 1;
    world->entities.records[0] = e;
    InitEntityStates(*world);
    EXPECT_STREQ(level_source::kKindNames[world->entityStates.kind[0]], d.kind);
  }
  EXPECT_STREQ(EntityKindDefaults()[0].kind, "auto");
}

TEST(EditFiles, APrefabIsPlacedAgainTurnedAndADamagedOneIsRefused) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto s = NewSession();
  // The saved area is 3 by 2 cells with its corner at (192, 192) in map units. The entity and the
  // light lie in cell (4, 4), which is emptied first. The space and the # in the portal's file
  // name test that the prefab text keeps such names whole.
  Lines(*s, {"rect 3 3 5 4 wall3", "cell 4 4 empty", "entity add health 290 290", "light add 300 300",
             "cell 5 3 portal", "portal add 5 3 \"next #2.dat\" 2 2 128 fade", "prefab save room.prefab 3 3 5 4"});
  GridClip clip;
  std::string why;
  ASSERT_TRUE(ReadPrefab(ReadText("room.prefab"), clip, &why)) << why;
  EXPECT_EQ(clip.width, 3);
  EXPECT_EQ(clip.entities.size(), 1u);
  EXPECT_EQ(clip.lights.size(), 1u);
  EXPECT_EQ(clip.portals.size(), 1u);
  EXPECT_EQ(PrefabText(clip), ReadText("room.prefab")) << "read and written back the same";
  std::string crlf;
  // Gives the same prefab Windows line ends; comparing the two clips through PrefabText shows that
  // no \r stayed in a row or a name.
  for (char c : ReadText("room.prefab")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  GridClip fromCrlf;
  ASSERT_TRUE(ReadPrefab(crlf, fromCrlf, &why)) << "with \\r\\n line ends: " << why;
  EXPECT_EQ(PrefabText(fromCrlf), PrefabText(clip));

  auto t = NewSession();
  EXPECT_EQ(Lines(*t, {"prefab place room.prefab 10 10"}), "rect 10 10 12 11\n");
  EXPECT_EQ(At(t->model.level, 10, 10), 3);
  EXPECT_EQ(At(t->model.level, 11, 11), 0);
  ASSERT_EQ(t->model.level.entities.size(), 1u);
  // The entity keeps its offset from the corner: 290 - 192 = 98, added to the new corner at 10 *
  // 64 = 640, gives 738.
  EXPECT_EQ(t->model.level.entities[0].x, 290 - 192 + 640);
  ASSERT_EQ(t->model.level.portals.size(), 1u);
  EXPECT_EQ(t->model.level.portals[0].cellX, 12);
  EXPECT_EQ(t->model.level.portals[0].fade, 1);
  EXPECT_EQ(t->model.level.lights.size(), 1u);
  // Cells, entity, light and portal came in with one command, so one undo must take them all out.
  EXPECT_EQ(Lines(*t, {"undo"}), "undo: prefab place room.prefab 10 10\n");
  EXPECT_TRUE(t->model.level.entities.empty());
  // The quarter turn makes the 3 by 2 area 2 by 3, so from (20, 20) it reaches (21, 22).
  EXPECT_EQ(Lines(*t, {"prefab place room.prefab 20 20 90 flip"}), "rect 20 20 21 22\n");
  // Mirrored, the portal's column 2 goes to 0; turned a quarter, (0, 0) goes to (1, 0).
  ASSERT_EQ(t->model.level.portals.size(), 1u);
  EXPECT_EQ(t->model.level.portals[0].cellX, 21);
  EXPECT_EQ(t->model.level.portals[0].cellY, 20);

  const std::string good = ReadText("room.prefab");
  struct Damaged {
    std::string text;
    const char* reason;
  };
  // The first case cuts the last four characters, "end" and its line end, as a file written only
  // in part would. The others each break one rule of the format, and the reason must name the line
  // or the value at fault.
  const Damaged damaged[] = {
      {good.substr(0, good.size() - 4), "the file ends before \"end\""},
      {"tarsk-level 1\n", "line 1: not a prefab file"},
      {"tarsk-prefab 1\nsize 2 1\nrow #Z\nend\n", "line 3: \"Z\" is not a cell character"},
      {"tarsk-prefab 1\nsize 2 2\nrow ##\nend\n", "line 4: 1 rows, not 2"},
      {"tarsk-prefab 1\nsize 2 1\nrow ###\nend\n", "line 3: the row has 3 cells, not 2"},
      {"tarsk-prefab 1\nsize 1 1\nrow .\nentity 64 0 3 0 0\nend\n", "line 4: X must be 0..63, not \"64\""},
      {"tarsk-prefab 1\nsize 1 1\nrow P\nportal 0 0 a/b.dat 1 1 0 0\nend\n", "is not a level file name"},
      {"tarsk-prefab 1\nsize 40 1\n", "line 2: the width must be 1..32"},
      {"tarsk-prefab 1\nsize 1 1\nrow .\nend\nrow .\n", "line 5: text after \"end\""},
  };
  for (const Damaged& d : damaged) {
    WriteText("bad.prefab", d.text);
    // A new session for each case, so the level and the undo list compared below hold nothing from
    // an earlier one.
    auto u = NewSession();
    const std::vector<uint8_t> before = LevelFileBytes(u->model);
    CommandResult r = RunEditCommand(*u, "prefab place bad.prefab 4 4");
    EXPECT_FALSE(r.ok) << d.text;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    EXPECT_NE(r.error.find(d.reason), std::string::npos) << r.error;
    EXPECT_EQ(LevelFileBytes(u->model), before);
    // A refused prefab must leave no empty step behind, or the next undo would seem to do nothing.
    EXPECT_TRUE(u->model.undo.empty());
  }
  CommandResult r = RunEditCommand(*t, "prefab place room.prefab 4 4 45");
  EXPECT_NE(r.error.find("0, 90, 180 or 270"), std::string::npos) << r.error;
}

TEST(EditFiles, SavingOverAFileKeepsThePreviousVersionBesideIt) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto s = NewSession();
  Lines(*s, {"save level.toml"});
  EXPECT_NE(access("level.toml.bak", F_OK), 0) << "nothing to keep on the first save";
  const std::string first = ReadText("level.toml");
  Lines(*s, {"cell 4 4 1", "save level.toml"});
  EXPECT_EQ(ReadText("level.toml.bak"), first);
  EXPECT_NE(ReadText("level.toml"), first);

  if (access(ProgramPath("tarsk-edit").c_str(), X_OK) != 0) GTEST_SKIP() << "tarsk-edit is not built";
  const std::string second = ReadText("level.toml");
  // Saves twice on purpose: if each save made its own backup, the second would replace the user's
  // version with the batch's first result.
  WriteText("edits.txt", "cell 5 5 1\nsave level.toml\nsave level.toml\n");
  ProgramRun run = RunProgram("tarsk-edit", {"--batch", "edits.txt", "level.toml"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadText("level.toml.bak"), second) << "a batch keeps the version before it ran";
  EXPECT_NE(access("level.toml.part", F_OK), 0);
}

TEST(EditFiles, AContentFolderFromTheStartAndBuildIntoTheFolderTheGameReads) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  {
    auto s = NewSession();  // no assets/ here
    std::string folder;
    // With no assets folder under the working directory there is no content folder, which makes
    // the portal problem a warning and not an error.
    EXPECT_FALSE(LevelContentFolder(s->model, &folder));
    Lines(*s, {"cell 3 3 portal", "portal add 3 3 next.dat 2 2 0"});
    const std::string printed = Lines(*s, {"problems"});
    EXPECT_NE(printed.find("warning: cell (3, 3): the portals cannot be checked yet"), std::string::npos)
        << printed;
    EXPECT_EQ(Lines(*s, {"content"}), "no content folder: portals cannot be checked yet\n");
    fs::create_directories("levels");
    EXPECT_EQ(Lines(*s, {"content levels"}), "content levels\n");
    EXPECT_NE(Lines(*s, {"problems"}).find("portal 0: destination \"next.dat\" is missing (no levels/next.dat)"),
              std::string::npos);
    // A folder that does not exist is refused when it is named, not later when the portals are
    // checked.
    EXPECT_FALSE(RunEditCommand(*s, "content nowhere").ok);
  }
  fs::create_directories("assets/src");
  // A second session, started after assets/ was created, since the first was set up without it.
  auto s = NewSession();
  std::string folder;
  ASSERT_TRUE(LevelContentFolder(s->model, &folder));
  EXPECT_EQ(folder, "assets");
  EXPECT_EQ(SuggestedBuildPath(s->model), "assets/level.dat");
  Lines(*s, {"save assets/src/hall.toml"});
  EXPECT_EQ(SuggestedBuildPath(s->model), "assets/hall.dat") << "not assets/src";
  // build without a path writes to the suggested one; only the start is compared, as the rest of
  // the line carries details of the built level.
  EXPECT_EQ(Lines(*s, {"build"}).rfind("assets/hall.dat: version ", 0), 0u);
  EXPECT_EQ(access("assets/hall.dat", F_OK), 0);
}

TEST(EditFiles, AnAutosaveIsWrittenWhileUnsavedListedAfterACrashRecoveredAndRemoved) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  // Passed to every autosave call, so the test never reads or writes the user's own state folder.
  const std::string folder = dir.path() + "/state/tarsk/autosave";
  auto s = NewSession();
  std::string why;
  // Returning true with nothing written is the normal result for a level without changes; only the
  // empty path tells it from a real write.
  ASSERT_TRUE(WriteAutosave(s->model, &why, folder)) << why;
  EXPECT_TRUE(s->model.autosavePath.empty()) << "nothing unsaved, nothing written";
  Lines(*s, {"save level.toml", "cell 7 7 pane", "entity add enemy 300 300"});
  ASSERT_TRUE(WriteAutosave(s->model, &why, folder)) << why;
  ASSERT_FALSE(s->model.autosavePath.empty());
  EXPECT_EQ(fs::path(s->model.autosavePath).parent_path(), fs::path(folder));
  EXPECT_TRUE(ListAutosaves(s->model, folder).empty()) << "a session does not offer its own autosave";
  {
    // Undo back to the saved level leaves nothing to recover; new drops the autosave of the level it replaces.
    auto other = NewSession();
    Lines(*other, {"cell 9 9 1"});
    ASSERT_TRUE(WriteAutosave(other->model, &why, folder)) << why;
    const std::string written = other->model.autosavePath;
    EXPECT_TRUE(fs::exists(written));
    Lines(*other, {"undo"});
    ASSERT_TRUE(WriteAutosave(other->model, &why, folder)) << why;
    // The undo alone does not touch the file; the next WriteAutosave finds the level unchanged and
    // removes what it wrote before.
    EXPECT_FALSE(fs::exists(written));
    Lines(*other, {"cell 9 9 1"});
    ASSERT_TRUE(WriteAutosave(other->model, &why, folder)) << why;
    Lines(*other, {"new"});
    EXPECT_TRUE(other->model.autosavePath.empty());
    EXPECT_EQ(ListAutosaves(s->model, folder).size(), 0u);
  }

  // The editor is killed here; the next one finds what it left.
  auto next = NewSession();
  // The first session is still in memory here, but its file counts as someone else's for this one,
  // which stands in for a restart after a crash.
  const std::vector<AutosaveEntry> found = ListAutosaves(next->model, folder);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].levelPath, "level.toml");
  ASSERT_TRUE(RecoverAutosave(next->model, found[0], &why)) << why;
  EXPECT_EQ(next->model.path, "level.toml");
  // The recovered level takes the path of the original but differs from the file there, so it must
  // count as unsaved until it is saved.
  EXPECT_TRUE(next->model.dirty);
  EXPECT_EQ(LevelFileBytes(next->model), LevelFileBytes(s->model));
  Lines(*next, {"save level.toml"});
  EXPECT_FALSE(fs::exists(found[0].file)) << "a save removes the autosave it recovered";
  EXPECT_TRUE(ListAutosaves(NewSession()->model, folder).empty());

  // A damaged autosave is refused without changing the level; a declined one is removed.
  WriteText(folder + "/autosave-1-1.toml", "# tarsk-edit autosave 5 \"\"\ngrid = 3\n");
  // The header line is in order, so the file is still listed; its body is found to be bad only
  // when it is recovered.
  const std::vector<AutosaveEntry> damaged = ListAutosaves(next->model, folder);
  ASSERT_EQ(damaged.size(), 1u);
  const std::vector<uint8_t> before = LevelFileBytes(next->model);
  EXPECT_FALSE(RecoverAutosave(next->model, damaged[0], &why));
  EXPECT_EQ(LevelFileBytes(next->model), before);
  DiscardAutosave(damaged[0]);
  EXPECT_TRUE(ListAutosaves(next->model, folder).empty());

  // The folder: $XDG_STATE_HOME when absolute, else ~/.local/state.
  const char* oldState = std::getenv("XDG_STATE_HOME");
  // Copied before setenv runs, because changing the variable can make the pointer from getenv
  // invalid.
  const std::string kept = oldState != nullptr ? oldState : "";
  setenv("XDG_STATE_HOME", "/somewhere/state", 1);
  EXPECT_EQ(AutosaveFolder(), "/somewhere/state/tarsk/autosave");
  setenv("XDG_STATE_HOME", "relative", 1);
  // A relative path is ignored, and the fallback is built from HOME, which must be set for this
  // line to run.
  EXPECT_EQ(AutosaveFolder(), std::string(std::getenv("HOME")) + "/.local/state/tarsk/autosave");
  // The pointer is only compared with null here, not read. It tells a variable that was unset from
  // one that was empty, which the copy alone cannot, so later tests get the environment back as it
  // was.
  if (oldState != nullptr) {
    setenv("XDG_STATE_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
