// Writes the seed corpora of the fuzz targets into fuzz/corpus/TARGET/: level files of every version made
// with the tests' level writer, a one-texture pack, preview requests, launch inputs, level sources, saves,
// WAV files, controls files, demos and editor batches. Run by hand after a change of a format: tarsk_fuzz_seeds
// fuzz/corpus
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/demo_format.h"
#include "app/engine.h"
#include "app/save_file.h"
#include "app/static_tables.h"
#include "game/game_tick.h"
#include "game/level_file.h"
#include "game/level_load.h"
#include "preview/preview_block.h"
#include "tools/common/level_source.h"
#include "tools/common/level_writer.h"

namespace {

// Set once in main before any seeds are written. It may be a relative path, so it only resolves
// correctly while the working directory is the one the program started in.
std::filesystem::path gRoot;

// Creates the target's folder on demand, so a new target needs no setup elsewhere. An empty target
// writes straight into the corpus root, which SourceSeeds uses for its temporary file. Any failure
// ends the program with status 1, leaving the files already written in place.
void Write(const char* target, const std::string& name, const void* data, size_t size) {
  std::filesystem::create_directories(gRoot / target);
  const std::string path = (gRoot / target / name).string();
  FILE* file = std::fopen(path.c_str(), "wb");
  // The close is part of the test because buffered bytes may reach the disk only then, so a full
  // disk can first show up in fclose.
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Takes the length from the string rather than from a terminator, so seeds with NUL bytes inside,
// such as the launch inputs and the UTF-16 controls, are written whole.
void Write(const char* target, const std::string& name, const std::string& text) {
  Write(target, name, text.data(), text.size());
}

// The level variants: the full level at every version, and smaller ones.
std::vector<std::pair<std::string, LevelBuilder>> Levels() {
  // Each name becomes a file name in two corpora, level_file and level_source, so the names must
  // differ from one another.
  std::vector<std::pair<std::string, LevelBuilder>> out;
  for (uint16_t version = 1; version <= 5; ++version) {
    LevelBuilder b = FullLevel();
    b.version = version;
    // Versions 1 to 3 get no script flags and version 1 also loses the portal cell; versions 4 and
    // 5 are the full level with only the version number set.
    if (version < 4) b.scriptFlags = 0;
    if (version < 2) b.Cell(10, 10) = 0;  // a portal cell needs a portal
    out.emplace_back("full_v" + std::to_string(version), b);
  }
  out.emplace_back("empty_v1", [] {
    LevelBuilder b;
    b.version = 1;
    return b;
  }());
  // Keeps the full level's grid and lighting but replaces its entities. The script flags are
  // cleared along with the events and texts they would go with.
  out.emplace_back("enemies_v5", [] {
    LevelBuilder b = FullLevel();
    b.events.clear();
    b.texts.clear();
    b.scriptFlags = 0;
    b.entities.clear();
    // The shift puts 60 into the second lowest byte, which is zero in the constant: 0x06020001 |
    // 0x3C00 gives 0x06023C01.
    b.AddEntity(300, 200, 13, 65536, 0x06020001 | (60 << 8));
    b.AddEntity(250, 250, 11);
    b.AddEntity(180, 260, 14);
    b.AddEntity(200, 180, 15);
    b.AddEntity(350, 350, 9, 65536, 0x00000004);
    b.AddEntity(400, 300, 8, 65536, 0x00000005);
    return b;
  }());
  return out;
}

// Nothing here checks that the built bytes load. SourceSeeds stages the same levels, with another
// lightmap, and stops the program at one that is refused.
void LevelSeeds() {
  for (const auto& [name, b] : Levels()) {
    const std::vector<uint8_t> bytes = b.Build();
    Write("level_file", name + ".dat", bytes.data(), bytes.size());
  }
}

void TexturePackSeeds() {
  // The last two header bytes are the texture count, low byte first, here 1. The texture pack
  // target expects a taken file to be exactly these 8 bytes plus that many textures.
  std::vector<uint8_t> pack = {'T', 'K', 'T', 'X', 1, 0, 1, 0};
  for (uint32_t i = 0; i < static_cast<uint32_t>(kTextureTexels); ++i) {
    // The product wraps at 32 bits and the shift leaves 24, so the fourth byte of each texel is 0.
    // For i = 1 the product is 0x9E3779B1, the texel 0x9E3779, and the bytes pushed are 79 37 9E
    // 00.
    const uint32_t texel = (i * 2654435761u) >> 8;
    for (int k = 0; k < 4; ++k) pack.push_back(static_cast<uint8_t>(texel >> (8 * k)));
  }
  Write("texture_pack", "one_texture.bin", pack.data(), pack.size());
  // The same header, still promising one texture, with no texels behind it: a seed for the size
  // check.
  Write("texture_pack", "header_only.bin", pack.data(), 8);
}

// A request in the fuzz target's input layout: the block's first 2016 bytes, then its lights and lightmap.
void PreviewSeed(const std::string& name, const LevelBuilder& b, uint32_t entityCount, uint32_t cutsceneLook,
                 const char* caption) {
  // The struct's raw bytes become the seed, so it is zeroed first: fields not set below, and any
  // padding, then come out the same on every run.
  auto block = std::make_unique<PreviewBlock>();
  std::memset(block.get(), 0, sizeof(PreviewBlock));
  // The preview target writes the magic, version and state itself after copying the input, so
  // these three only make the seed a complete request.
  std::memcpy(block->magic, kPreviewMagic, 4);
  block->version = kPreviewVersion;
  block->previewState = kPreviewRequestPosted;
  // Cell to world units: 64 per cell, plus 32 for the middle. A start in cell 2 gives 2 * 64 + 32
  // = 160.
  block->cameraX = b.startX * 64u + 32u;
  block->cameraY = b.startY * 64u + 32u;
  block->cameraAngle = 600;
  block->ceilingColour = b.ceilingColour & 0xFFFFFF;
  block->floorColour = b.floorColour & 0xFFFFFF;
  // The caller's number, not the number of records copied below. The unlit seed passes 0 while the
  // level's entities are still filled in.
  block->entityCount = entityCount;
  block->cutsceneLook = cutsceneLook;
  block->cutsceneFade = cutsceneLook != 0 ? 6 : 99;
  block->textureGeneration = 0xFFFFFFFFu;
  block->lightingMode = static_cast<uint32_t>(b.lighting.mode);
  block->ambient = static_cast<uint32_t>(b.lighting.ambient);
  block->flashlightOn = 1;
  block->lightCount = static_cast<uint32_t>(b.lights.size());
  block->flashlightRange = static_cast<uint32_t>(b.lighting.flashlightRange);
  block->flashlightIntensity = static_cast<uint32_t>(b.lighting.flashlightIntensity);
  block->flashlightCone = static_cast<uint32_t>(b.lighting.flashlightCone);
  block->lightPhase = 77;
  std::memcpy(block->grid, b.grid, sizeof block->grid);
  for (size_t i = 0; i < b.entities.size() && i < static_cast<size_t>(kMaxEntities); ++i)
    block->entities[i] = b.entities[i];
  // Copies at most one byte less than the field holds, so the last byte stays 0 from the memset
  // and a long caption is cut but still terminated.
  std::strncpy(block->caption, caption, sizeof block->caption - 1);
  for (size_t i = 0; i < b.lights.size(); ++i) block->lights[i] = b.lights[i];
  for (int32_t i = 0; i < kCellCount; ++i) block->lightmap[i] = b.lightmap[static_cast<size_t>(i)];

  const auto* bytes = reinterpret_cast<const uint8_t*>(block.get());
  // Leaves out the texture area between the two ranges, since the target fills it with generated
  // textures. The split must match kHeadBytes and kTailBytes in the preview target, or every field
  // after the head lands in the wrong place.
  std::vector<uint8_t> input(bytes, bytes + offsetof(PreviewBlock, textures));
  input.insert(input.end(), bytes + offsetof(PreviewBlock, lights), bytes + kPreviewBlockBytes);
  Write("preview_request", name + ".bin", input.data(), input.size());
}

void PreviewSeeds() {
  LevelBuilder lit = FullLevel();
  PreviewSeed("lit", lit, 4, 0, "");
  PreviewSeed("cutscene_look", lit, 4, 1, "Hello\nworld, a caption long enough to be broken over two lines");
  LevelBuilder off = lit;
  off.lighting.mode = 0;
  off.lights.clear();
  PreviewSeed("unlit", off, 0, 0, "");
}

void LaunchSeeds() {
  // Built with an explicit length because a NUL inside a plain literal would end the std::string
  // made from it.
  const std::string nul(1, '\0');
  Write("launch_options", "no_project", std::string("tarsk"));
  Write("launch_options", "level_and_words", "GameMode=1\r\n" + nul + "tarsk map2.dat debug-hud");
  Write("launch_options", "quoted_program",
        "ShowWeapons=0" + nul + "\"C:\\Games\\tarsk.exe\" \"my level.dat\" ACTION");
  Write("launch_options", "option_first", "GameMode=0" + nul + "tarsk -x clean-hud noweapons");
  Write("launch_options", "preview", nul + "tarsk --preview:block");
  Write("launch_options", "long_argument", nul + "tarsk " + std::string(259, 'a'));
}

void SourceSeeds() {
  // The pair is taken by value because the lightmap is changed below. Each band is 96 cells, three
  // rows of 32: cells 0 to 95 get 0x202020, 96 to 191 get 0x383028, and from cell 384 the four
  // colours repeat.
  for (auto [name, b] : Levels()) {
    // A lightmap of four colours in bands: a source of a few lines rather than one per cell.
    for (uint32_t i = 0; i < 1024; ++i) b.lightmap[i] = 0x202020u + ((i / 96) % 4) * 0x181008u;
    const std::vector<uint8_t> bytes = b.Build();
    // The loader reads from a path, so the level goes through a temporary file in the corpus root.
    // It must be removed afterwards or it would stay behind among the target folders.
    const std::string path = (gRoot / "level.tmp").string();
    Write("", "level.tmp", bytes.data(), bytes.size());
    auto staging = std::make_unique<LevelStaging>();
    if (StageLevelFromExactPath(*staging, path.c_str(), kUseFileStartPose, 0, 0) == 0) {
      std::fprintf(stderr, "seed level %s does not load\n", name.c_str());
      std::exit(1);
    }
    std::filesystem::remove(path);
    // The source text comes from what the loader staged, not from the builder, so it describes the
    // level as the loader read it.
    Write("level_source", name + ".toml", WriteLevelSource(*staging));
  }
  // 32 rows of 32 characters, each with its line end: full rows of # at top and bottom, and a # at
  // either end of the rows between.
  std::string rows;
  for (int y = 0; y < 32; ++y)
    rows += (y == 0 || y == 31) ? std::string(32, '#') + "\n" : "#" + std::string(30, '.') + "#\n";
  // Written by hand to touch many sections of the format in one small file, including caption text
  // outside ASCII. A doubled backslash leaves an escape for the source's reader to handle; a
  // single one is a real line end in the file.
  Write("level_source", "small.toml",
        "start = { cell = [2, 2], angle = 0 }\n"
        "grid = \"\"\"\n" +
            rows +
            "\"\"\"\n"
            "[legend]\n\"=\" = 3\n"
            "[[entity]]\ncell = [5, 7]\nsprite = 13\nscale = 1.5\nkind = \"enemy\"\nhealth = 60\n"
            "[[portal]]\ncell = [3, 3]\nto = \"cellar.dat\"\narrive = [2, 14]\nangle = 0\nfade = true\n"
            "[cutscene]\nautostart = true\ntexts = [\"ПОДВАЛ\\nсорок лет спустя\", \"wind.wav\"]\n"
            "script = \"\"\"\n0 sound 1 loop\n0 show-caption 0 180\n0 move-camera 480 224 120\n"
            "120 turn-camera 128 30\n150 wait 30\n180 hide-caption\n180 fade 16 32\n212 change-level 0\n212 "
            "end\n\"\"\"\n"
            "[lighting]\nmode = \"baked\"\nambient = 40\nflashlight = true\nflashlight_range = 384\n"
            "flashlight_intensity = 240\nflashlight_cone = 45\n"
            "[[light]]\nat = [608, 416]\nradius = 256\nintensity = 220\ntype = \"pulse\"\nline_of_sight = true\n"
            "colour = 0xFFC080\n"
            "[[lightmap.fill]]\nfrom = [3, 3]\nto = [9, 6]\ncolour = 0x604030\n");
}

// A WAV file: the fmt chunk's fields, then frames of a short rising ramp (extensible: the 40-byte fmt form).
std::string WavFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames, bool extensible) {
  std::string fmt;
  // WAV numbers are stored low byte first: 44100 is 0xAC44 and goes out as 44 AC. Only the low 16
  // bits of the argument are used, which put32 relies on when it splits its value in two.
  auto put16 = [](std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
  };
  // Bytes per frame over all channels: stereo at 16 bits gives 2 * 16 / 8 = 4, and at 48000 Hz a
  // byte rate of 192000.
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  put16(fmt, extensible ? 0xFFFE : 1);
  put16(fmt, channels);
  put32(fmt, rate);
  put32(fmt, rate * block);
  put16(fmt, block);
  put16(fmt, bits);
  if (extensible) {
    // The 22 bytes that follow this field are the valid bits (2), the speaker mask (4) and the
    // sub-format GUID (16). With the 16 basic bytes and the field itself, the chunk is 40 bytes.
    // Mask 3 is front left and right, 4 is front centre.
    put16(fmt, 22);
    put16(fmt, bits);
    put32(fmt, channels == 2 ? 3 : 4);
    put16(fmt, 1);  // the sub-format: PCM
    // The remaining 14 bytes of the GUID. The length is given because the text starts with NUL
    // bytes and would otherwise be empty.
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string data;
  // Counts samples, not frames, so the channels interleave along one ramp. The ramp wraps: at 8
  // bits sample 36 is 252 and sample 37 is 259 & 0xFF = 3.
  for (uint32_t i = 0; i < frames * channels; ++i) {
    if (bits == 8) {
      data += static_cast<char>((i * 7) & 0xFF);
    } else {
      put16(data, (i * 613) & 0xFFFF);
    }
  }
  std::string body = "WAVEfmt ";
  put32(body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  body += "data";
  put32(body, static_cast<uint32_t>(data.size()));
  body += data;
  std::string file = "RIFF";
  // The RIFF size excludes the tag and the size field itself. For 64 mono 16-bit frames the body
  // is 12 + 16 + 8 + 128 = 164 bytes and the file 172.
  put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// Each of these has a data chunk of even length. RIFF wants a pad byte after an odd one, and
// WavFile writes none, so keep frames * channels even for 8-bit seeds.
void WavSeeds() {
  Write("wav", "mono16_44100.wav", WavFile(1, 44100, 16, 64, false));
  Write("wav", "stereo16_48000.wav", WavFile(2, 48000, 16, 64, false));
  Write("wav", "mono8_22050.wav", WavFile(1, 22050, 8, 64, false));
  Write("wav", "stereo8_11025_extensible.wav", WavFile(2, 11025, 8, 32, true));
}

// Controls files: the one `tarsk --controls` writes, as UTF-8 and as PowerShell's UTF-16, and a short one
// that rebinds, unbinds and sets.
void ControlsSeeds() {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  WriteControls(DefaultControls(), out);
  // open_memstream makes the pointer and length valid only after a flush or close, so the stream
  // is closed before the text is read. The buffer then belongs to the caller and is freed below.
  std::fclose(out);
  const std::string written(text, length);
  std::free(text);
  Write("controls", "written.cfg", written);
  // The little-endian byte order mark, then a zero after each byte. This widening is correct only
  // for ASCII text.
  std::string utf16 = "\xFF\xFE";
  for (const char c : written) {
    utf16 += c;
    utf16 += '\0';
  }
  Write("controls", "written_utf16.cfg", utf16);
  // Mixes a UTF-8 byte order mark, both kinds of line end, a trailing comment, an empty binding
  // and an unknown setting in one file.
  Write("controls", "rebound.cfg",
        "\xEF\xBB\xBF# mine\r\nforward = W Up pad_a\r\nfire = ctrl\nuse =\nmouse_turn = on\n"
        "mouse_sensitivity = 300\nsound_volume = 40 # quieter\nbogus = 3\nturn_left = nokey\n");
}

// Demos as the recorder writes them: a header with its launch and content, runs of walking, turning, firing
// and using, and the end record; a version 1 demo of key codes without an end.
void DemoSeeds() {
  std::vector<uint8_t> bytes(kDemoHeaderMaxBytes);
  const auto demo = [&](const char* name, DemoHeader header, const std::vector<DemoRun>& runs, bool end) {
    // The encoder fills the shared buffer and returns the length used, and this happens before the
    // vector copies from it, so only the encoded part of the buffer is taken.
    std::vector<uint8_t> file(bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(EncodeDemoHeader(header, bytes.data())));
    // The sum of the runs' repeats, which the end record carries. The twelve runs below repeat 1,
    // 2, 3, 4 three times over, so it is 30.
    uint64_t passes = 0;
    uint8_t record[kDemoRunBytes + kDemoEndBytes];
    for (const DemoRun& run : runs) {
      file.insert(file.end(), record, record + EncodeDemoRun(header, run, record));
      passes += run.repeat;
    }
    if (end) file.insert(file.end(), record, record + EncodeDemoEnd(passes, record));
    Write("demo", name, file.data(), file.size());
  };
  DemoHeader v3;
  v3.version = kDemoVersion;
  // Capped so that the header never claims more keys than the format holds. It is also the divisor
  // that picks each run's key below, so it must not be 0.
  v3.keyCount = static_cast<uint8_t>(kActionTableRows < kDemoMaxKeys ? kActionTableRows : kDemoMaxKeys);
  const char* line = "tarsk tiny.dat";
  v3.commandLine = line;
  v3.commandLineLength = static_cast<uint16_t>(std::strlen(line));
  v3.content.count = 1;
  v3.content.files[0].pathLength = 14;
  std::strcpy(v3.content.files[0].path, "assets/tiny.dat");
  v3.content.files[0].pathLength = static_cast<uint16_t>(std::strlen(v3.content.files[0].path));
  v3.content.files[0].size = 12345;
  v3.content.files[0].hash = 0x0123456789ABCDEFull;
  std::vector<DemoRun> runs;
  for (uint32_t i = 0; i < 12; ++i) {
    DemoRun run;
    run.repeat = 1 + i % 4;
    // Key 0 is held in every run while a second key moves on by one each run, wrapping at the key
    // count.
    run.keys = (1u << (i % v3.keyCount)) | 1u;
    run.ticks = static_cast<uint8_t>(1 + i % 3);
    run.framesPerSecond = 60;
    // Cycles through -6, -3, 0, 3 and 6, so turns both ways and no turn are all recorded.
    run.mouseTurn = static_cast<int32_t>(i % 5) * 3 - 6;
    runs.push_back(run);
  }
  demo("walk_v3.dem", v3, runs, true);
  demo("walk_v3_unended.dem", v3, runs, false);
  DemoHeader v1;
  v1.version = kDemoFirstVersion;
  v1.keyCount = 4;
  const uint8_t keys[] = {0x26, 0x25, 0x11, 0x20};  // up, left, ctrl, space
  std::memcpy(v1.keyCodes, keys, sizeof keys);
  v1.commandLine = "tarsk";
  v1.commandLineLength = 5;
  // Cuts the runs down to the four keys this header declares and drops the mouse. It changes the
  // shared list in place, so the version 3 demos must be written before it.
  for (DemoRun& run : runs) {
    run.keys &= 0xF;
    run.mouseTurn = 0;
  }
  demo("keys_v1.dem", v1, runs, true);
}

// Editor batches: the edits of each kind with undo and redo, a build, and lines the editor refuses.
void EditSeeds() {
  Write("edit_commands", "edits.txt",
        "cell 5 6 3\nrect 9 4 3 2 7\nfill 20 20 4\nstart 3 3 128\nundo\nredo\n"
        "entity add enemy 300 310 health=60\nentity set 0 scale=1.5\nentity move 1 350 350\n"
        "entity delete 0\nportal add 15 15 other.dat 2 2 0 fade\nportal set 0 ax=4 fade=0\n"
        "copy 4 4 12 12\npaste 16 16\ncut 2 2 6 6\nbuild level.dat\n");
  Write("edit_commands", "lights.txt",
        "light add 320 320 radius=256 intensity=200 type=pulse colour=0xFF8040\nlight set 0 radius=100\n"
        "light move 0 200 200\nlighting mode=baked ambient=60 flashlight=on\nlightmap 3 3 0x404040\n"
        "lightmap rect 2 2 9 9 0x808080\nlightmap fill 4 4 0x202020\nlight delete 0\nproblems\nbuild a.dat\n");
  Write("edit_commands", "script.txt",
        "text add \"Hello\\nworld\"\ntext set 0 \"Bye\"\nevent add 40 fade 16 20\n"
        "event add 0 show-caption 0 60\nevent delete 1\ncutscene autostart off\nscript\nnew\nundo\nbuild b.dat\n");
  // The lines go wrong in different ways: unclosed quotes, an unknown entity kind and event,
  // indexes and a cell that are out of range, and a paste with nothing copied earlier in the
  // batch.
  Write("edit_commands", "refused.txt",
        "cell 40 6 3\nentity add dragon 1 1\nportal delete 9\n\"undo\ncell 5 6 \"3\nstart 0 0 0\nbuild c.dat\n"
        "paste 1 1\nlight set 3 radius=1\nevent add 0 warp 9\n");
}

}  // namespace

// Saves of real play: the built-in level walked into, and the full level (which the save target writes as
// assets/full.dat) at its start and after some ticks with the lighting and weapon keys.
void SaveSeeds() {
  // The level is written and loaded by relative paths, so the work happens in a scratch folder.
  // The starting folder is kept because gRoot may be relative to it.
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "tarsk_save_seeds";
  std::filesystem::create_directories(work / "assets");
  std::filesystem::current_path(work);
  std::vector<uint8_t> bytes(kSaveFileBytes);
  const auto save = [&](const char* name, const Engine& engine, uint64_t ticks) {
    SaveContent content;
    DigestSaveContent(engine.game.world, content);
    EncodeSave(content, ticks, engine.game, bytes.data());
    // Steps back to the starting folder only for the write, then returns, since later steps still
    // need the scratch folder's assets.
    std::filesystem::current_path(here);
    Write("save_file", name, bytes.data(), bytes.size());
    std::filesystem::current_path(work);
  };
  const auto play = [](Engine& engine, int ticks) {
    // The pattern restarts at tick 0 on each call. In 90 ticks the lighting key is pressed at 5,
    // 35 and 65 and the flashlight key at 7 and 52; turning takes the first 10 ticks of every 40.
    for (int tick = 0; tick < ticks; ++tick) {
      InputState& input = engine.game.input;
      input.forward = 1;
      input.turnLeft = tick % 40 < 10 ? 1 : 0;
      input.firePressed = tick % 25 == 0 ? 1 : 0;
      input.lightingModePressed = tick % 30 == 5 ? 1 : 0;
      input.flashlightPressed = tick % 45 == 7 ? 1 : 0;
      GameTick(engine.game);
      // No tick clock runs here to take the effects, so they are dropped after each tick instead
      // of piling up.
      ClearEffects(engine.game.requests);
    }
  };
  auto engine = std::make_unique<Engine>();
  // The same order of setup as in the save target's fixture: tables, lighting, then the level.
  BuildStaticTables(*engine);
  ResetLighting(engine->game.lighting);
  BuildBuiltInLevel(engine->game);
  play(*engine, 90);
  save("built_in_walked.sav", *engine, 90);
  // The file must be written before it is loaded, which the short-circuit ensures. The save target
  // writes the same FullLevel() to the same relative path, so these saves find their level there.
  if (!FullLevel().WriteTo("assets/full.dat") ||
      LoadLevel(engine->game, "full.dat", kUseFileStartPose, 0, 0) == 0) {
    std::fprintf(stderr, "cannot load the full level\n");
    std::exit(1);
  }
  ClearEffects(engine->game.requests);
  save("full_start.sav", *engine, 90);
  play(*engine, 120);
  // The tick count runs on across the level change: 90 in the built-in level and 120 here make
  // 210.
  save("full_played.sav", *engine, 210);
  // Leaves the scratch folder before deleting it, as some systems refuse to remove the current
  // directory, and the seeds written after this need gRoot to resolve again.
  std::filesystem::current_path(here);
  std::filesystem::remove_all(work);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarsk_fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  // Has to come first, as every seed function writes below it. Status 2 means wrong usage; a seed
  // that cannot be written or loaded exits with 1 from inside these calls.
  gRoot = argv[1];
  LevelSeeds();
  TexturePackSeeds();
  PreviewSeeds();
  LaunchSeeds();
  SourceSeeds();
  SaveSeeds();
  WavSeeds();
  ControlsSeeds();
  DemoSeeds();
  EditSeeds();
  return 0;
}
