// The level editor's model and command layer, headless: each command with its undo and redo, bad command
// lines, copy and paste, the source round trip, the problems list, and batch scripts run by tarsk-edit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/level_file.h"
#include "tests/edit_session_fixture.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/edit/edit_commands.h"

namespace {

// Drives the editor's command layer the way a user or script would: a session from NewSession
// takes one text line at a time, and the tests then look at the level, the undo list, the printed
// text or the error. Lines is for commands that must succeed, RunEditCommand for those whose
// refusal is examined. LevelFileBytes serves as a fingerprint of the whole level, so "nothing
// changed" and "reads back the same" are byte comparisons. The last test runs tarsk-edit and
// checks its exit code, its messages and the files it leaves. Tests that write files make a
// TempWorkDir first and use relative names.
const std::string kSource = TARSK_SOURCE_DIR;

// Runs lines that must all succeed; returns what they printed.
TEST(EditCommands, EachEditIsUndoneAndRedoneExactly) {
  // One command line and a predicate that must hold on the level the line leaves. The grid is
  // stored row by row, 32 cells to a row, so cell (x, y) is grid[y * 32 + x].
  struct Case {
    const char* line;
    std::function<bool(const LevelBuilder&)> done;
  };
  // The cases do not build on one another: indices and counts refer to the level that setup
  // leaves, with one entity and one portal. That is why an add expects a size of 2 and a delete an
  // empty list. Scales are 16.16 fixed point: scale=2 is stored as 2 * 65536 = 131072.
  const Case cases[] = {
      {"cell 5 6 3", [](const LevelBuilder& l) { return l.grid[6 * 32 + 5] == 3; }},
      {"cell 5 6 P", [](const LevelBuilder& l) { return l.grid[6 * 32 + 5] == 10; }},  // the grid's characters
      {"rect 9 4 3 2 7",  // corners in either order, inclusive
       [](const LevelBuilder& l) {
         // The corners (9, 4) and (3, 2) are sorted into columns 3..9 and rows 2..4. Both given
         // corners must be painted, while (9, 5), one row below, stays empty.
         return l.grid[2 * 32 + 3] == 7 && l.grid[4 * 32 + 9] == 7 && l.grid[5 * 32 + 9] == 0;
       }},
      {"fill 0 0 2",  // the wall ring only: 4-connected, same code
       [](const LevelBuilder& l) {
         // The fill starts at corner (0, 0) and must travel round the ring to the opposite corner
         // (31, 31). Cell (4, 4) has another code and does not touch the ring, so it keeps its 4.
         return l.grid[0] == 2 && l.grid[31 * 32 + 31] == 2 && l.grid[4 * 32 + 4] == 4;
       }},
      {"start 7 8 128",
       [](const LevelBuilder& l) { return l.startX == 7 && l.startY == 8 && l.startAngle == 128; }},
      {"entity add enemy 300 310 health=60",
       [](const LevelBuilder& l) {
         // The behaviour word packs the kind into its low byte and the health above it: 1 | 60 <<
         // 8 is 15361. The shift binds tighter than the or. Sprite 13 was not given on the line,
         // so it is the kind's default.
         return l.entities.size() == 2 && l.entities[1].sprite == 13 && l.entities[1].behaviour == (1u | 60u << 8);
       }},
      {"entity set 0 scale=2 kind=barrel",
       [](const LevelBuilder& l) { return l.entities[0].scale == 131072 && l.entities[0].behaviour == 6; }},
      {"entity move 0 640 700",
       [](const LevelBuilder& l) { return l.entities[0].x == 640 && l.entities[0].y == 700; }},
      {"entity delete 0", [](const LevelBuilder& l) { return l.entities.empty(); }},
      {"portal add 20 21 cellar.dat 3 4 128 fade",
       [](const LevelBuilder& l) {
         // The new portal goes behind the one from setup, at index 1. The trailing word "fade" is
         // what sets its fade to 1.
         return l.portals.size() == 2 && l.portals[1].cellX == 20 && l.portals[1].destAngle == 128 &&
                l.portals[1].fade == 1;
       }},
      {"portal set 0 to=next.dat ay=9 fade=1",
       [](const LevelBuilder& l) {
         // A set changes just the keys it is given: ay=9 replaces the arrival row, while destX is
         // still the 5 from setup's "portal add".
         return std::string(l.portals[0].fileName) == "next.dat" && l.portals[0].destX == 5 &&
                l.portals[0].destY == 9 && l.portals[0].fade == 1;
       }},
      {"portal delete 0", [](const LevelBuilder& l) { return l.portals.empty(); }},
      {"cut 3 3 5 5", [](const LevelBuilder& l) { return l.grid[4 * 32 + 4] == 0 && l.entities.empty(); }},
      {"paste 10 10",
       [](const LevelBuilder& l) {
         // The copied cell (4, 4) lands on (10, 10) and replaces the 9 there. What stands in it
         // moves by 6 cells of 64 units, so 288 becomes 288 + 384 = 672 on both axes. The copied
         // entity stays, which makes two.
         return l.grid[10 * 32 + 10] == 4 && l.entities.size() == 2 && l.entities[1].x == 672 &&
                l.entities[1].y == 672;
       }},
  };
  // The entity at (288, 288) is in the middle of cell (4, 4), since 4 * 64 + 32 = 288, so both the
  // cut and the copy take it along. The copy comes last because it must find the cell and the
  // entity already in place; without it the paste case would have nothing to paste.
  const std::vector<std::string> setup = {"cell 4 4 4", "cell 10 10 9", "entity add auto 288 288 sprite=14",
                                          "portal add 2 3 map.dat 5 5 0", "copy 4 4 4 4"};
  // Setup is handed over with each case, so a new case may rely on entity 0, portal 0 and the
  // copied cell, but not on the effect of an earlier case.
  for (const Case& c : cases) ExpectUndoneAndRedoneExactly(setup, c.line, c.done);
}

// Entities and portals are numbered separately, each from 0 in the order they are added. Scripts
// need these numbers for later set, move and delete lines.
TEST(EditCommands, PrintsTheNumbersOfWhatItAdds) {
  auto s = NewSession();
  EXPECT_EQ(Lines(*s, {"entity add health 100 100", "entity add ammo 200 100"}), "entity 0\nentity 1\n");
  EXPECT_EQ(s->model.level.entities[1].sprite, 15u) << "the sprite the engine gives the kind by default";
  EXPECT_EQ(Lines(*s, {"portal add 5 5 a.dat 1 1 0"}), "portal 0\n");
}

TEST(EditCommands, TheCameraMayOnlyStandWhereThePlayerCould) {
  auto s = NewSession();
  Lines(*s, {"camera 300 400 17"});
  EXPECT_EQ(s->model.camera.x, 300);
  EXPECT_EQ(s->model.camera.angle, 17);
  EXPECT_TRUE(s->model.undo.empty()) << "moving the camera is no edit of the level";
  // The ring's inner edge is at 64, so x = 70 leaves 6 units where 16 are needed. The point (40,
  // 40) lies in cell (0, 0), which is the ring itself.
  for (const char* line : {"camera 70 300 0", "camera 40 40 0"}) {  // within 16 units of the ring; inside it
    CommandResult r = RunEditCommand(*s, line);
    EXPECT_FALSE(r.ok) << line;
    EXPECT_NE(r.error.find("cannot stand"), std::string::npos) << r.error;
  }
  // A refused move keeps the last good position instead of taking over part of the new one.
  EXPECT_EQ(s->model.camera.x, 300);
  // An edit may wall the camera in; the view is then not asked for until the camera moves.
  Lines(*s, {"cell 4 6 1"});
  // The camera at (300, 400) is in cell (4, 6), as 300 / 64 is 4 and 400 / 64 is 6, and that is
  // the cell just walled. The edit itself is accepted; the camera is checked again when a view is
  // asked for.
  CommandResult r = RunEditCommand(*s, "view walled.png");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "view: the camera at (300, 400) stands in a wall now: move it");
  // The refusal has to come before the preview server is launched, otherwise a view that cannot be
  // drawn would still cost a process.
  EXPECT_FALSE(s->view.client.server.running) << "no server was started for it";
}

// The message is searched for inside the error, so an entry may give just the telling part, such
// as "colour", and leave the rest of the wording free.
TEST(EditCommands, BadLinesAreRefusedWithTheirReasonAndChangeNothing) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Several entries depend on the session being new: there is nothing to undo, redo or paste, and
  // no entity or portal to set, move or delete. The numeric entries sit just past a limit where
  // they can, such as 32 for a column, 16 for a code or 512 for an angle.
  const Case cases[] = {
      {"paint 1 1 1", "unknown command \"paint\""},
      {"entity jump 0", "entity: unknown \"jump\"; use entity add, set, move or delete"},
      {"portal", "portal: use portal add, set or delete"},
      {"cell 1 1", "cell: needs X Y CODE"},
      {"cell 1 1 1 1", "cell: needs X Y CODE"},
      {"cell 32 1 1", "cell: X must be a whole number 0..31, not \"32\""},
      {"cell 1 -1 1", "cell: Y must be a whole number 0..31, not \"-1\""},
      {"cell 1 1 16", "cell: CODE must be a whole number 0..15, not \"16\""},
      {"cell 1 1 Z", "cell: CODE \"Z\" is neither a cell code 0..15 nor a grid character"},
      {"rect 0 0 3 x 1", "rect: Y1 must be a whole number 0..31, not \"x\""},
      {"start 2 2 512", "start: ANGLE must be a whole number 0..511, not \"512\""},
      {"camera 2048 100 0", "camera: X must be a whole number 0..2047, not \"2048\""},
      {"entity add enemy 100 100 sprite=16", "entity add: \"sprite\" is 16, not in 0..15"},
      {"entity add dragon 100 100 sprite=3", "entity add: kind \"dragon\" is not auto"},
      {"entity add key 100 100", "entity add: kind \"key\" has no sprite of its own: give sprite=N"},
      {"entity add enemy 100 100 health", "entity add: \"health\" is not KEY=VALUE"},
      {"entity add enemy 100 100 colour=3", "colour"},
      {"entity add enemy 100 100 sprite=1\"]", "entity add: sprite: \"1\\\"]\" is not a value"},
      {"entity add enemy 100 100 at=5", "entity add: the position is X Y"},
      // Numbers beyond any whole number's range, written as floats: refused, never converted.
      {"entity add enemy 100 100 health=-9e99", "\"health\" must be a whole number"},
      {"light add 320 320 radius=20004e54", "\"radius\" must be a whole number"},
      {"light add 320 320 colour=1e300", "must be a colour"},
      {"entity set 0 sprite=3", "entity set: the level has no entities"},
      {"entity move 0 1 1", "entity move: the level has no entities"},
      {"portal add 1 1 a.txt 1 1 0", "portal add: TO \"a.txt\" is not a level file name"},
      {"portal add 1 1 a.dat 1 1 0 slow", "portal add: the last word may only be \"fade\""},
      {"portal delete 0", "portal delete: the level has no portals"},
      {"portal set 0 fade=1", "portal set: the level has no portals"},
      {"undo", "undo: nothing to undo"},
      {"redo", "redo: nothing to redo"},
      {"paste 1 1", "paste: nothing has been copied"},
      {"save level.dat", "save: FILE must end in .toml"},
      {"build level.toml", "build: FILE must end in .dat"},
      {"open missing.toml", "open: missing.toml: cannot read: No such file or directory"},
      {"open /tmp", "open: /tmp: is a directory"},
      {"view v.bmp", "view: FILE must end in .png"},
      {"view v.png speed=2", "view: unknown key \"speed\""},
  };
  for (const Case& c : cases) {
    // Each line gets its own session, so a line that wrongly changed something could not hide or
    // cause the failure of the next.
    auto s = NewSession();
    const std::vector<uint8_t> before = LevelFileBytes(s->model);
    CommandResult r = RunEditCommand(*s, c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << " gave: " << r.error;
    EXPECT_EQ(LevelFileBytes(s->model), before) << c.line;
    EXPECT_TRUE(s->model.undo.empty()) << c.line;
  }
}

// The words of a line: a refused word is named on one line, escaped as QuoteArgument escapes it; a NUL byte in a
// word and a quote that is never closed are refused, naming them, before any command runs.
TEST(EditCommands, RefusedWordsAreNamedOnOneLineAndNulsAndOpenQuotesAreRefused) {
  using namespace std::string_literals;
  // The line is a std::string because two cases carry a NUL byte; a const char* would end there
  // and pass the valid start of the line as a whole command.
  struct Case {
    std::string line;
    const char* message;
  };
  // In the script text \n is a backslash and an n, which the quoted word turns into a real
  // newline; the message must show it as two characters again. The s suffix keeps the bytes after
  // \0: without it the first NUL case would be the valid "cell 5 6 5". In the last case the
  // backslash escapes the final quote, so the word stays open.
  const Case cases[] = {
      {"cell 1 1 \"a\\nb\"", "cell: CODE must be a whole number 0..15, not \"a\\nb\""},
      {"\"pa\\nint\" 1 1 1", "unknown command \"pa\\nint\""},
      {"entity add enemy 100 100 \"sprite=1\\n2\"", "entity add: sprite: \"1\\n2\" is not a value"},
      {"entity add enemy 100 100 \"health\\n\"", "entity add: \"health\\n\" is not KEY=VALUE"},
      {"lighting \"mode\\n=1\"", "lighting: \"mode\\n\" is not a key"},
      {"portal add 1 1 \"a\\n.dat\" 1 1 0", "portal add: TO \"a\\n.dat\" is not a level file name"},
      {"cell 5 6 5\0junk"s, "the word \"5\" is followed by a NUL byte"},
      {"portal set 0 to=b.dat\0x"s, "the word \"to=b.dat\" is followed by a NUL byte"},
      {"\"undo", "the quote before \"undo\" is never closed"},
      {"cell 5 6 \"3", "the quote before \"3\" is never closed"},
      {"text add \"a\\\"", "the quote before \"a\\\"\" is never closed"},
  };
  for (const Case& c : cases) {
    auto s = NewSession();
    // This edit puts one entry on the undo list, which gives the unclosed "undo case something to
    // take back. If that line ran after all, the size would drop from 1 to 0 and the bytes would
    // change.
    Lines(*s, {"cell 1 1 3"});
    const std::vector<uint8_t> before = LevelFileBytes(s->model);
    CommandResult r = RunEditCommand(*s, c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.line << " gave: " << r.error;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << " gave: " << r.error;
    EXPECT_EQ(LevelFileBytes(s->model), before) << c.line;
    EXPECT_EQ(s->model.undo.size(), 1u) << c.line;
  }
  // A whole quoted word is still a word.
  auto s = NewSession();
  // Read before the edit, so the check shows that the quoted "undo" ran as the command and took
  // the 3 back.
  const uint8_t was = s->model.level.grid[1 * 32 + 1];
  Lines(*s, {"cell 1 1 3", "\"undo\""});
  EXPECT_EQ(s->model.level.grid[1 * 32 + 1], was);
}

// A kind's default sprite is one table, the one the window's entity tool takes its sprite from: `entity add`
// gives each kind that table's sprite, and a kind without one asks for sprite=N.
TEST(EditCommands, EveryKindGetsTheSpriteOfTheKindTable) {
  const std::vector<EntityKindDefault>& kinds = EntityKindDefaults();
  ASSERT_FALSE(kinds.empty());
  EXPECT_STREQ(kinds[0].kind, "auto");
  bool sawHealth = false;
  for (const EntityKindDefault& d : kinds) {
    auto s = NewSession();
    CommandResult r = RunEditCommand(*s, std::string("entity add ") + d.kind + " 100 100");
    // Sprite 0 in the table marks a kind without a default. For such a kind the bare add must
    // fail, and there is no entity to look at, hence the continue.
    if (d.sprite == 0) {
      EXPECT_FALSE(r.ok) << d.kind;
      EXPECT_NE(r.error.find("has no sprite of its own"), std::string::npos) << d.kind << ": " << r.error;
      continue;
    }
    ASSERT_TRUE(r.ok) << d.kind << ": " << r.error;
    EXPECT_EQ(s->model.level.entities.back().sprite, d.sprite) << d.kind;
    // The loop compares the command with the same table it draws from, so a wrong table would
    // pass. This pins one entry to a fixed number.
    sawHealth = sawHealth || (std::string(d.kind) == "health" && d.sprite == 14);
  }
  EXPECT_TRUE(sawHealth) << "a health pack is sprite 14";
}

TEST(EditCommands, CopyAndPasteCarryWhatStandsInTheRectangleIntoAnotherLevel) {
  // The copied rectangle is columns 3..5 and rows 3..5. The health pack at (224, 300) is in cell
  // (3, 4), inside it; the ammo at (900, 900) is in cell (14, 14). What was copied has to outlive
  // "new", which replaces the level.
  auto s = NewSession();
  Lines(*s, {"rect 3 3 5 4 7", "cell 4 4 10", "portal add 4 4 next.dat 2 2 64", "entity add health 224 300",
             "entity add ammo 900 900", "copy 3 3 5 5", "new"});
  // The paste covers columns 27..29 and rows 26..28. The enemy at (1800, 1900) is in cell (28,
  // 29), one row below, and so must survive.
  Lines(*s, {"entity add enemy 1800 1900", "paste 27 26"});  // the enemy stands below the pasted rectangle
  const LevelBuilder& l = s->model.level;
  EXPECT_EQ(l.grid[26 * 32 + 27], 7);
  EXPECT_EQ(l.grid[27 * 32 + 28], 10);
  ASSERT_EQ(l.portals.size(), 1u);
  EXPECT_EQ(l.portals[0].cellX, 28);
  EXPECT_EQ(l.portals[0].cellY, 27);
  ASSERT_EQ(l.entities.size(), 2u) << "the ammo stood outside the rectangle";
  // The pack moves by whole cells and keeps its place within its cell: x is 224 + 24 * 64 = 1760
  // and y is 300 + 23 * 64 = 1772.
  EXPECT_EQ(l.entities[1].x, 224 + (27 - 3) * 64);
  EXPECT_EQ(l.entities[1].y, 300 + (26 - 3) * 64);
  EXPECT_EQ(l.entities[0].x, 1800) << "what stood outside the pasted rectangle stays";

  // At the edge the part outside the grid is dropped, with what stands there.
  Lines(*s, {"paste 30 30"});
  // A 3 by 3 paste at (30, 30) would reach column and row 32, so only 2 by 2 cells fit. Source
  // cell (4, 4) with its portal lands on the last cell (31, 31), and the pack's cell (3, 4) on
  // (30, 31).
  EXPECT_EQ(s->model.level.grid[30 * 32 + 30], 7);
  EXPECT_EQ(s->model.level.grid[31 * 32 + 31], 10);
  EXPECT_EQ(s->model.level.portals.size(), 2u);
  EXPECT_EQ(s->model.level.entities.size(), 3u);
  EXPECT_EQ(s->model.level.entities[2].y, 30 * 64 + 300 - 3 * 64);
  // Pasting over a rectangle replaces what stood in it.
  Lines(*s, {"paste 27 26"});
  // The second paste on the same place removes the pack and the portal of the first before it adds
  // its own, so the counts stay at 3 and 2.
  EXPECT_EQ(s->model.level.entities.size(), 3u);
  EXPECT_EQ(s->model.level.portals.size(), 2u);
}

TEST(EditCommands, ASourceOpenedAndSavedReadsBackAsTheSameLevelAndBuildsTheSameBytes) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  // "open" takes both forms, a .toml source and a built .dat, so the finale goes from a built
  // level to a source and back.
  for (const std::string level : {"assets/src/map.toml", "assets/src/cellar.toml", "assets/finale.dat"}) {
    SCOPED_TRACE(level);
    auto s = NewSession();
    Lines(*s, {"open " + kSource + "/" + level});
    // Taken before the save, because the last "open" replaces the model these bytes are compared
    // with.
    const std::vector<uint8_t> opened = LevelFileBytes(s->model);
    Lines(*s, {"save saved.toml", "build edit.dat", "open saved.toml"});
    EXPECT_EQ(LevelFileBytes(s->model), opened);
    // The separate level tool builds the saved source, and its output must equal what the editor
    // built from memory. A value lost in the save, or a difference between the two builders, shows
    // up here.
    ProgramRun built = RunProgram("tarsk-level", {"build", "saved.toml", "-o", "level.dat"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(ReadAll("edit.dat"), ReadAll("level.dat"));
  }
  // A version-1 level (positions stored as 16.16) keeps its version and its entities where they were.
  auto s = NewSession();
  // The final "open v1.dat" matters: the positions checked below then come from the built file and
  // not from the model that wrote it.
  Lines(*s, {"entity add health 100 200", "save v1.toml", "build v1.dat", "open v1.dat"});
  EXPECT_EQ(ReadAll("v1.dat")[4], 1);
  EXPECT_EQ(s->model.level.entities[0].x, 100);
  EXPECT_EQ(s->model.level.entities[0].y, 200);
}

TEST(EditCommands, BuildRefusesWhatTheEngineRefusesNamingTheRuleAndTheCell) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto s = NewSession();
  // Code 10 marks a portal cell, and no portal is added for it, which the engine does not accept.
  // The editor itself allows the edit; the refusal comes at build time.
  Lines(*s, {"cell 6 7 10"});
  CommandResult r = RunEditCommand(*s, "build out.dat");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("cell (6, 7): the engine refuses the level:"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("nothing written"), std::string::npos) << r.error;
  EXPECT_NE(access("out.dat", F_OK), 0);
}

TEST(EditCommands, TheProblemsListNamesEachProblemAtItsPlace) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  auto good = NewSession();
  // This new level is also the destination there.dat for the second session's portals, so it must
  // be built before their arrivals are checked.
  Lines(*good, {"build there.dat", "problems"});
  EXPECT_EQ(Lines(*good, {"problems"}), "") << "a new level has no problems";

  auto s = NewSession();
  Lines(*s, {"rect 10 0 10 31 1",                        // a wall from top to bottom: the east cannot be reached
             "entity add health 96 416",                 // in cell (1, 6), free
             "entity add health 300 300", "cell 4 4 3",  // entity 1 in the wall of (4, 4)
             "cell 6 6 10",                              // a portal cell without a portal
             "cell 3 8 6", "portal add 3 8 gone.dat 2 2 0", "portal add 2 9 there.dat 20 20 0",
             "portal add 2 10 there.dat 0 0 0"});  // arrives in a wall
  // No level.toml is written: the path is set by hand so that there.dat is looked for in the right
  // folder. Without it, portal 1 could not be told from the missing destination of portal 0.
  s->model.path = "level.toml";                    // portal destinations beside the level
  const std::string got = Lines(*s, {"problems"});
  // Each text is searched for in the whole list, so their order is not fixed. Those ending in a
  // newline are complete lines; those ending in a colon are followed by the engine's own reason.
  // The 600 cells are the free columns 11..30 times rows 1..30, 20 * 30, reported at the first of
  // them, (11, 1).
  for (const char* want :
       {"cell (6, 6): the engine refuses the level: ", "cell (4, 4): entity 1 is inside a wall\n",
        "cell (3, 8): portal 0: destination \"gone.dat\" is missing",
        "cell (2, 10): portal 2: destination \"there.dat\" refuses the arrival: ",
        "cell (6, 6): a portal cell without a portal\n", "cell (11, 1): 600 cells the start cannot reach\n"}) {
    EXPECT_NE(got.find(want), std::string::npos) << want << " not in:\n" << got;
  }
  EXPECT_EQ(got.find("portal 1"), std::string::npos) << "portal 1 arrives where the player can stand:\n" << got;

  // Cell (4, 4) was walled above, so moving the start there adds a problem of its own at the same
  // cell as entity 1.
  Lines(*s, {"start 4 4 0"});
  EXPECT_NE(Lines(*s, {"problems"}).find("cell (4, 4): the start is inside a wall\n"), std::string::npos);
  const std::vector<LevelProblem> problems = FindProblems(s->model, "");
  ASSERT_FALSE(problems.empty());
  bool entityNamed = false;
  // The start's problem lies at (4, 4) as well, so the cell alone would not prove that the
  // entity's number is filled in.
  for (const LevelProblem& p : problems) entityNamed |= p.entity == 1 && p.cellX == 4 && p.cellY == 4;
  EXPECT_TRUE(entityNamed) << "a click on the problem selects the entity";
}

// The editor's warnings of a cell say what the engine's rules say, on every cell code: the start, an entity
// and a light are "inside a wall" exactly where the engine keeps them out (the start where the loader refuses
// it, a light where no light passes), and the portal cell the engine lets them stand in is no wall.
TEST(EditCommands, CellWarningsAgreeWithTheEnginesRulesOnEveryCode) {
  // The bound is inclusive, so the highest code is tested too. Each code gets a fresh session with
  // just that one cell changed.
  for (int32_t code = 0; code <= kMaxCellCode; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    auto s = NewSession();
    Lines(*s, {"cell 5 5 " + std::to_string(code)});
    // A portal cell without a portal is refused for that reason alone, which would hide whether
    // the engine accepts the start there.
    if (code == kCellPortal) Lines(*s, {"portal add 5 5 map.dat 2 2 0"});
    // The start, the entity and the light share cell (5, 5): 352 is 5 * 64 + 32, its middle. One
    // problems list then answers for all three.
    Lines(*s, {"entity add health 352 352", "lighting mode=dynamic", "light add 352 352", "start 5 5 0"});
    const std::string got = Lines(*s, {"problems"});
    const auto says = [&](const std::string& warning) { return got.find(warning) != std::string::npos; };

    LevelProblem refusal;
    const bool loads = CheckWithEngine(s->model, &refusal);
    LevelGrid grid;
    // A grid of its own, with the same code at (5, 5), lets the engine's light rule be asked
    // directly, without going through the editor.
    SetCell(grid, 5, 5, static_cast<uint8_t>(code));
    EXPECT_EQ(loads, IsEnterableCode(code)) << refusal.text;
    EXPECT_EQ(says("cell (5, 5): the start is inside a wall\n"), !loads) << got;
    EXPECT_EQ(says("cell (5, 5): entity 0 is inside a wall\n"), !IsEnterableCode(code)) << got;
    // Light has its own rule, separate from the one for walking, so this is compared with
    // IsLightPassable and not with IsEnterableCode.
    EXPECT_EQ(says("cell (5, 5): light 0 is inside a wall"), !IsLightPassable(grid, 5, 5)) << got;
    // A single changed cell cannot cut the 30 by 30 interior in two. When the start itself is
    // walled in, that is the one thing reported, not every cell as unreachable.
    EXPECT_FALSE(says("the start cannot reach")) << got;
  }
}

// ---- tarsk-edit --batch ----

TEST(EditBatch, ABadLineStopsTheBatchWithItsPlaceAndNothingIsWritten) {
  if (access(ProgramPath("tarsk-edit").c_str(), X_OK) != 0) GTEST_SKIP() << "tarsk-edit is not built";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  {
    // Comment and blank lines count towards the line number: the bad "cell 3 40 1" is the sixth
    // line, which the message below must name as script.txt:6.
    std::FILE* f = std::fopen("script.txt", "w");
    std::fputs(
        "# a comment line\n\ncell 3 3 1   # and a comment after a command\nsave early.toml\n"
        "build early.dat\ncell 3 40 1\nsave late.toml\n",
        f);
    // Closing flushes the text to disk; the program started next reads the script as a separate
    // process.
    std::fclose(f);
  }
  ProgramRun run = RunProgram("tarsk-edit", {"--batch", "."});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, ".: cannot read the script: is a directory\n");
  run = RunProgram("tarsk-edit", {"--batch", "script.txt"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "script.txt:6: cell: Y must be a whole number 0..31, not \"40\"\n");
  // The save and build of early stand before the bad line, yet neither their files nor their .part
  // files may exist. A batch's output appears only if the whole script succeeds.
  for (const char* file : {"early.toml", "early.dat", "early.toml.part", "early.dat.part", "late.toml"}) {
    EXPECT_NE(access(file, F_OK), 0) << file << " was written by a batch that stopped";
  }
  {
    std::FILE* f = std::fopen("script.txt", "w");
    // A # inside quotes belongs to the file name, while the one after the closing quote starts a
    // comment. Both must hold for the last file to get its right name.
    std::fputs("cell 3 3 1\nsave ok.toml\nentity add enemy 300 300\nsave \"with blank #1.toml\" # quoted\n", f);
    std::fclose(f);
  }
  run = RunProgram("tarsk-edit", {"--batch", "script.txt", kSource + "/assets/src/cellar.toml"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The number is left open, because it depends on how many entities the opened cellar level
  // already has.
  EXPECT_NE(run.out.find("entity "), std::string::npos);
  EXPECT_EQ(access("ok.toml", F_OK), 0);
  EXPECT_EQ(access("with blank #1.toml", F_OK), 0);
}

}  // namespace
