// The game's sound: the WAV reader, the mixer's gains and voice rule, the episode's effects, and what
// tarsk-sim's mix holds for a table of events (where and when each effect starts, on which side, how loud).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/engine.h"
#include "app/shell.h"
#include "app/sound_output.h"
#include "audio/mixer.h"
#include "audio/wav.h"
#include "platform/headless/headless.h"
#include "tests/content_workdir.h"
#include "tests/program_runner.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"
#include "world/trig.h"

namespace {

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A WAV file: format tag, channels, rate, bits and the data bytes as given; the block size from them unless
// blockAlign says otherwise.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                int blockAlign = -1) {
  std::string fmt;
  const uint16_t block = static_cast<uint16_t>(blockAlign >= 0 ? blockAlign : channels * bits / 8);
  Put16(fmt, format);
  Put16(fmt, channels);
  Put32(fmt, rate);
  Put32(fmt, rate * block);
  Put16(fmt, block);
  Put16(fmt, bits);
  std::string body = "WAVEfmt ";
  Put32(body, static_cast<uint32_t>(fmt.size()));
  body += fmt + "data";
  Put32(body, static_cast<uint32_t>(data.size()));
  body += data;
  std::string file = "RIFF";
  Put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

std::string Samples16(const std::vector<int16_t>& v) {
  std::string s;
  for (int16_t x : v) Put16(s, static_cast<uint16_t>(x));
  return s;
}

struct Decoded {
  bool ok = false;
  WavFault fault = WavFault::kNone;
  std::vector<int16_t> samples;
};

Decoded Decode(const std::string& file, int32_t capacity = 1000) {
  Decoded d;
  d.samples.assign(static_cast<size_t>(capacity), 0);
  int32_t frames = 0;
  d.ok = DecodeWav(reinterpret_cast<const uint8_t*>(file.data()), file.size(), d.samples.data(), capacity, &frames,
                   &d.fault);
  d.samples.resize(static_cast<size_t>(frames));
  return d;
}

TEST(WavReader, DecodesPcmToMonoAtTheMixRate) {
  EXPECT_EQ(Decode(Wav(1, 1, 44100, 16, Samples16({0, 1000, -32768, 32767}))).samples,
            (std::vector<int16_t>{0, 1000, -32768, 32767}));
  // Stereo: the mean of the two, rounded down.
  EXPECT_EQ(Decode(Wav(1, 2, 44100, 16, Samples16({100, 301, -5, 0}))).samples, (std::vector<int16_t>{200, -3}));
  // 8-bit: (v - 128) × 256.
  EXPECT_EQ(Decode(Wav(1, 1, 44100, 8, std::string("\x00\x80\xFF", 3))).samples,
            (std::vector<int16_t>{-32768, 0, 32512}));
  // 22050 Hz: twice the frames, each odd one half-way to the next source frame, the last one repeated.
  EXPECT_EQ(Decode(Wav(1, 1, 22050, 16, Samples16({0, 1000, -1000}))).samples,
            (std::vector<int16_t>{0, 500, 1000, 0, -1000, -1000}));
  // 48000 Hz: 48 frames make 44 (44.1 rounded down).
  EXPECT_EQ(Decode(Wav(1, 1, 48000, 16, Samples16(std::vector<int16_t>(48, 7)))).samples.size(), 44u);
  // A chunk before the format and an odd-length one before the data are passed over.
  std::string withChunks = Wav(1, 1, 44100, 16, Samples16({5, 6}));
  withChunks.insert(12, std::string("LIST\x03\x00\x00\x00"
                                    "abc\x00",
                                    12));
  EXPECT_EQ(Decode(withChunks).samples, (std::vector<int16_t>{5, 6}));
}

TEST(WavReader, RefusesWhatItDoesNotReadWithItsReason) {
  const std::string two = Samples16({1, 2});
  std::string truncated = Wav(1, 1, 44100, 16, two);
  truncated.resize(truncated.size() - 1);
  std::string noData = Wav(1, 1, 44100, 16, two);
  noData.replace(noData.find("data"), 4, "junk");
  struct Case {
    const char* what;
    std::string file;
    WavFault fault;
  };
  const Case cases[] = {
      {"not RIFF", "RIFX" + Wav(1, 1, 44100, 16, two).substr(4), WavFault::kNotRiffWave},
      {"too short", "RIFF", WavFault::kNotRiffWave},
      {"float", Wav(3, 1, 44100, 32, two + two), WavFault::kNotPcm},
      {"mu-law", Wav(7, 1, 22050, 8, "ab"), WavFault::kNotPcm},
      {"24-bit", Wav(1, 1, 44100, 24, "abcdef"), WavFault::kBits},
      {"three channels", Wav(1, 3, 44100, 16, two + two + two), WavFault::kChannels},
      {"4000 Hz", Wav(1, 1, 4000, 16, two), WavFault::kRate},
      {"block size", Wav(1, 1, 44100, 16, two, 4), WavFault::kBlockAlign},
      {"no data", noData, WavFault::kNoData},
      {"cut short", truncated, WavFault::kTruncated},
      {"no samples", Wav(1, 1, 44100, 16, ""), WavFault::kEmpty},
      {"too long", Wav(1, 1, 44100, 16, Samples16(std::vector<int16_t>(1001, 1))), WavFault::kTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.fault, c.fault) << WavFaultText(d.fault);
    EXPECT_TRUE(d.samples.empty());
  }
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildTrigTables(trig);
    bank = std::make_unique<SoundBank>();
    // Every effect 100 frames of 16384.
    for (int32_t i = 0; i < kSoundEffectCount; ++i) {
      bank->offset[i] = bank->used;
      bank->frames[i] = 100;
      for (int32_t f = 0; f < 100; ++f) bank->pool[bank->used + f] = 16384;
      bank->used += 100;
    }
  }
  // Both ears' gains of a source at (x, y) heard from (1000, 1000) facing +x.
  std::pair<int32_t, int32_t> Gains(int32_t x, int32_t y, SoundId sound = SoundId::kPistol) {
    int32_t l = 0;
    int32_t r = 0;
    SourceGains(Listener{1000, 1000, 0}, trig, x, y, SoundEffect(sound).range, &l, &r);
    return {l, r};
  }
  TrigTables trig;
  std::unique_ptr<SoundBank> bank;
  Mixer mixer;
};

TEST_F(MixerTest, GainsFallWithDistancePanByAngleAndDropBehind) {
  EXPECT_EQ(Gains(1000, 1000), std::make_pair(kGainOne, kGainOne));  // underfoot
  EXPECT_EQ(Gains(1064, 1000), std::make_pair(kGainOne, kGainOne));  // ahead within the full-gain distance
  const auto ahead = Gains(1300, 1000);
  const auto farAhead = Gains(1900, 1000);
  EXPECT_EQ(ahead.first, ahead.second);
  EXPECT_GT(ahead.first, farAhead.first);
  EXPECT_GT(farAhead.first, 0);
  EXPECT_EQ(Gains(1000 + SoundEffect(SoundId::kPistol).range, 1000), std::make_pair(0, 0));
  // Facing +x, -y is on the left: the left ear hears it fully, the right a quarter.
  const auto left = Gains(1000, 700);
  EXPECT_EQ(left.second, left.first / 4);
  const auto right = Gains(1000, 1300);
  EXPECT_EQ(right, std::make_pair(left.second, left.first));
  // Behind: the same in both ears, three quarters of ahead at the same distance.
  const auto behind = Gains(700, 1000);
  EXPECT_EQ(behind.first, behind.second);
  EXPECT_EQ(behind.first, ahead.first * 384 / 512);
}

TEST_F(MixerTest, ANewSoundTakesAFreeVoiceElseTheLowestPriorityOldestOne) {
  const Listener at{0, 0, 0};
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    const SoundId sound = i == 3 ? SoundId::kDryFire : SoundId::kEnemyHurt;  // voice 3 the lowest
    EXPECT_EQ(StartSound(mixer, *bank, sound, i, 0, at, trig), i);
  }
  EXPECT_EQ(StartSound(mixer, *bank, SoundId::kPistol, 100, 0, at, trig), 3);
  // Then the oldest of the enemy_hurt voices, 0, 1, ...; an equal priority may take one too.
  EXPECT_EQ(StartSound(mixer, *bank, SoundId::kPistol, 101, 0, at, trig), 0);
  EXPECT_EQ(StartSound(mixer, *bank, SoundId::kEnemyHurt, 102, 0, at, trig), 1);
  // A sound below every voice starts nothing; a silent effect neither.
  EXPECT_EQ(StartSound(mixer, *bank, SoundId::kDryFire, 103, 0, at, trig), -1);
  bank->frames[static_cast<int32_t>(SoundId::kShotgun)] = 0;
  EXPECT_EQ(StartSound(mixer, *bank, SoundId::kShotgun, 104, 0, at, trig), -1);
  EXPECT_EQ(mixer.voices[3].x, 100);
  // A voice ends with its sound and is free again.
  int16_t block[2 * kMixFramesPerTick];
  MixFrames(mixer, *bank, block, kMixFramesPerTick);
  EXPECT_EQ(block[0], 32767);  // sixteen voices of 16384: saturated
  EXPECT_EQ(block[2 * 100], 0);
  EXPECT_EQ(StartSound(mixer, *bank, SoundId::kDryFire, 105, 0, at, trig), 0);
}

TEST_F(MixerTest, TheVolumeSettingScalesEveryVoiceAndZeroIsSilence) {
  const Listener at{0, 0, 0};
  int16_t block[2 * kMixFramesPerTick];
  for (int32_t volume : {100, 50, 0}) {
    SilenceVoices(mixer);
    mixer.volume = volume;
    StartSound(mixer, *bank, SoundId::kPistol, 0, 0, at, trig);
    MixFrames(mixer, *bank, block, kMixFramesPerTick);
    EXPECT_EQ(block[0], 16384 * volume / 100);
    EXPECT_EQ(block[1], 16384 * volume / 100);
  }
}

// The episode's effect files: each one there, read by the reader, short, faded at both ends, its peak near
// -1 dBFS, and all within 3 dB of each other in RMS.
TEST(EpisodeSounds, EveryEffectIsShortFadedAndAtOneLoudness) {
  std::vector<int64_t> rms;
  std::vector<std::vector<int16_t>> all;
  for (const SoundEffectRow& spec : kSoundEffects) {
    SCOPED_TRACE(spec.fileName);
    const std::string file = ReadAll(std::string(TARSK_SOURCE_DIR) + "/assets/sounds/" + spec.fileName);
    const Decoded d = Decode(file, kMaxSoundFrames);
    ASSERT_TRUE(d.ok) << WavFaultText(d.fault);
    ASSERT_GT(d.samples.size(), 1000u);
    EXPECT_LE(std::abs(d.samples.front()), 64);
    EXPECT_LE(std::abs(d.samples.back()), 64);
    int32_t peak = 0;
    int64_t sum = 0;
    for (int16_t v : d.samples) {
      peak = std::max(peak, std::abs(static_cast<int32_t>(v)));
      sum += static_cast<int64_t>(v) * v;
    }
    EXPECT_GE(peak, 27570);  // -1.5 dBFS
    EXPECT_LE(peak, 29500);  // -0.9 dBFS
    rms.push_back(
        static_cast<int64_t>(std::sqrt(static_cast<double>(sum) / static_cast<double>(d.samples.size()))));
    for (const auto& other : all) EXPECT_NE(other, d.samples) << "the same sound as another effect";
    all.push_back(d.samples);
  }
  const auto [low, high] = std::minmax_element(rms.begin(), rms.end());
  EXPECT_LE(static_cast<double>(*high) / static_cast<double>(*low), 1.4125);  // 3 dB
}

// ---- tarsk-sim's mix ----

// A sound file of frames frames of one value, mono 16-bit at 44100 Hz.
void WriteTone(const std::string& path, int16_t value, int32_t frames) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << Wav(1, 1, 44100, 16, Samples16(std::vector<int16_t>(frames, value)));
}

struct Mix {
  std::vector<int16_t> left;
  std::vector<int16_t> right;
  // The first frame either channel is not 0 in, or -1.
  int64_t FirstSound() const {
    for (size_t i = 0; i < left.size(); ++i) {
      if (left[i] != 0 || right[i] != 0) return static_cast<int64_t>(i);
    }
    return -1;
  }
};

Mix ReadMix(const std::string& path) {
  const std::string bytes = ReadAll(path);
  Mix m;
  EXPECT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(22, 2), std::string("\x02\x00", 2));          // stereo
  EXPECT_EQ(bytes.substr(24, 4), std::string("\x44\xAC\x00\x00", 4));  // 44100 Hz
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    auto sample = [&](size_t i) {
      return static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    };
    m.left.push_back(sample(at));
    m.right.push_back(sample(at + 2));
  }
  return m;
}

class SoundProof : public ContentWorkDir {
 protected:
  // The proof level: an open room, the player at cell (5, 5) = (352, 352) facing +x.
  LevelBuilder Room() {
    LevelBuilder b;
    b.startX = 5;
    b.startY = 5;
    return b;
  }
  Mix Run(const LevelBuilder& level, const std::string& script) {
    EXPECT_TRUE(level.WriteTo("assets/proof.dat"));
    SimRun r = RunSim(script, "--audio mix.wav -- proof.dat");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadMix("mix.wav");
  }
};

constexpr uint32_t kEnemy = 1;
constexpr uint32_t kKey = 4;
constexpr uint32_t kBarrel = 6;
// An entity's packed start state: kind, health, speed, wake range in cells.
constexpr uint32_t Behaviour(uint32_t kind, uint32_t health = 0, uint32_t rangeCells = 0) {
  return kind | health << 8 | 1u << 16 | rangeCells << 24;
}
constexpr int32_t kBlock = kMixFramesPerTick;

TEST_F(SoundProof, AShotStraightAheadAndAPickupUnderfootStartAtTheirTicksAtFullLevelInBothEars) {
  WriteTone("assets/sounds/pickup_key.wav", 8000, 2000);
  WriteTone("assets/sounds/pistol.wav", 12000, 3000);
  LevelBuilder b = Room();
  b.AddEntity(352, 352, 6, 0, Behaviour(kKey));  // taken in the first tick
  const Mix m = Run(b, "9\n1 CTRL\n20\n");       // the shot in the tenth tick
  ASSERT_EQ(m.left.size(), 30u * kBlock);
  EXPECT_EQ(m.FirstSound(), 0);
  for (int32_t f : {0, 1, 1999}) {
    EXPECT_EQ(m.left[f], 8000) << f;
    EXPECT_EQ(m.right[f], 8000) << f;
  }
  EXPECT_EQ(m.left[2000], 0);
  EXPECT_EQ(m.left[9 * kBlock - 1], 0);  // the sample before the shot's tick
  for (int32_t f : {9 * kBlock, 9 * kBlock + 2999}) {
    EXPECT_EQ(m.left[f], 12000) << f;
    EXPECT_EQ(m.right[f], 12000) << f;
  }
  EXPECT_EQ(m.left[9 * kBlock + 3000], 0);
}

TEST_F(SoundProof, AnEnemyDyingToTheLeftIsLouderOnTheLeft) {
  WriteTone("assets/sounds/enemy_die.wav", 10000, 3000);
  LevelBuilder b = Room();
  // 200 ahead and 50 to the left, scaled up so the shot along the view takes it; one shot kills it.
  b.AddEntity(552, 302, 13, 4 * 65536, Behaviour(kEnemy, 30, 1));
  const Mix m = Run(b, "1\n1 CTRL\n10\n");
  EXPECT_EQ(m.FirstSound(), kBlock);
  const int32_t f = kBlock + 100;
  EXPECT_GT(m.left[f], m.right[f]);
  EXPECT_GT(m.right[f], 0);
  EXPECT_LT(m.left[f], 10000);  // 206 units away
}

TEST_F(SoundProof, ADoorHeardAheadThenBehindIsTheSameInBothEarsAndQuieterBehind) {
  WriteTone("assets/sounds/door_open.wav", 10000, kMaxSoundFrames);
  LevelBuilder b = Room();
  b.Cell(6, 5) = kCellClosedDoor;
  const Mix m = Run(b, "1 E\n64 RIGHT\n10\n");  // opened in the first tick, then a half turn
  EXPECT_EQ(m.FirstSound(), 0);
  EXPECT_EQ(m.left[0], 10000);  // its cell's centre is 64 ahead: full level
  EXPECT_EQ(m.right[0], 10000);
  const int32_t behind = 70 * kBlock;
  EXPECT_EQ(m.left[behind], 7500);  // three quarters
  EXPECT_EQ(m.right[behind], 7500);
  const int32_t aside = 33 * kBlock;  // facing +y after 32 ticks: the door on the left
  EXPECT_GT(m.left[aside], 2 * m.right[aside]);
}

TEST_F(SoundProof, AFarExplosionIsQuieterThanANearOne) {
  WriteTone("assets/sounds/explosion.wav", 10000, 3000);
  LevelBuilder nearBarrel = Room();
  nearBarrel.AddEntity(352 + 150, 352, 11, 0, Behaviour(kBarrel));
  const Mix nearMix = Run(nearBarrel, "1\n1 CTRL\n5\n");
  LevelBuilder farBarrel = Room();
  farBarrel.AddEntity(352 + 1200, 352, 11, 0, Behaviour(kBarrel));
  const Mix farMix = Run(farBarrel, "1\n1 CTRL\n5\n");
  EXPECT_EQ(nearMix.FirstSound(), kBlock);
  EXPECT_EQ(farMix.FirstSound(), kBlock);
  const int32_t f = kBlock + 10;
  EXPECT_EQ(nearMix.left[f], nearMix.right[f]);
  EXPECT_EQ(farMix.left[f], farMix.right[f]);
  EXPECT_GT(nearMix.left[f], 2 * farMix.left[f]);
  EXPECT_GT(farMix.left[f], 0);
}

TEST_F(SoundProof, ALevelsOwnSoundsReplaceTheEpisodesAndADamagedOneIsReportedOnce) {
  WriteTone("assets/sounds/pistol.wav", 5000, 1000);
  WriteTone("assets/sounds/knife_swing.wav", 5000, 1000);
  WriteTone("assets/wing/sounds/pistol.wav", 7000, 1000);
  std::filesystem::create_directories("assets/wing/sounds");
  std::ofstream("assets/wing/sounds/knife_swing.wav") << "not a sound";
  LevelBuilder b = Room();
  ASSERT_TRUE(b.WriteTo("assets/wing/proof.dat"));
  // The pistol, then the knife (key 1), then a restart by the pause menu (the same level: its sounds are not
  // read again, so nothing is reported twice).
  SimRun r = RunSim("1 CTRL\n20\n1 1\n1 CTRL\n20\n1 ESC\n1 4\n5\n", "--audio mix.wav -- wing/proof.dat");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Mix m = ReadMix("mix.wav");
  EXPECT_EQ(m.left[0], 7000);
  EXPECT_EQ(m.left[22 * kBlock], 0);  // the swing: silent
  const std::string line =
      "tarsk-sim: sound assets\\wing\\sounds\\knife_swing.wav: not a WAV file (no RIFF/WAVE header), so the knife "
      "swing is silent\n";
  EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << "reported more than once";
  // The other effects' files are not there: each is named once, as not found.
  EXPECT_NE(r.err.find("sound assets\\sounds\\shotgun.wav: not found, so the shotgun shot is silent"),
            std::string::npos)
      << r.err;
}

// Every effect of the table is heard in tarsk-sim's mix: for each, a scene in which it happens is played
// with that effect's file alone in place, and the mix is not silent.
struct Scene {
  const char* name;
  LevelBuilder (*level)();
  std::string script;
};

LevelBuilder ProofRoom() {
  LevelBuilder b;
  b.startX = 5;
  b.startY = 5;
  return b;
}
// An enemy ahead that wakes at once and walks in; a barrel behind it; a key and ammunition underfoot.
LevelBuilder FightScene() {
  LevelBuilder b = ProofRoom();
  b.AddEntity(352, 352, 6, 0, Behaviour(kKey));
  b.AddEntity(352, 352, 15, 0, Behaviour(3));  // ammunition
  b.AddEntity(502, 352, 13, 0, Behaviour(kEnemy, 100, 3));
  b.AddEntity(602, 352, 11, 0, Behaviour(kBarrel));
  return b;
}
// A door ahead and a switch within reach.
LevelBuilder UseScene() {
  LevelBuilder b = ProofRoom();
  b.Cell(6, 5) = kCellClosedDoor;
  b.AddEntity(382, 352, 12, 0, Behaviour(5));
  return b;
}
// A health pack underfoot and four enemies at arm's length.
LevelBuilder HurtScene() {
  LevelBuilder b = ProofRoom();
  b.AddEntity(352, 352, 14, 0, Behaviour(2));
  for (const auto& [x, y] : {std::pair{392, 352}, {312, 352}, {352, 392}, {352, 312}}) {
    b.AddEntity(x, y, 13, 0, Behaviour(kEnemy, 100, 2));
  }
  return b;
}
// A portal ahead, back to this level.
LevelBuilder PortalScene() {
  LevelBuilder b = ProofRoom();
  b.Cell(6, 5) = kCellPortal;
  b.AddPortal(6, 5, "proof.dat", 5, 5, 0, 0);
  return b;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const Scene& SceneFor(SoundId sound) {
  // The knife swings (miss), the pistol hurts the enemy, the knife hits it, the shotgun kills it, the pistol
  // sets off the barrel.
  static const Scene fight{"fight", FightScene,
                           "1 1 CTRL\n10\n1 2 CTRL\n82\n1 1 CTRL\n8\n1 3 CTRL\n22\n1 2 CTRL\n20\n"};
  static const Scene use{"use", UseScene, "1 E\n5\n1 E\n5\n"};
  static const Scene hurt{"hurt", HurtScene, "200\n"};
  // 25 shotgun shots spend the 50 rounds; the next presses find none.
  static const Scene empty{"empty", ProofRoom, "1 3\n" + Repeat("1 CTRL\n22\n", 27)};
  static const Scene portal{"portal", PortalScene, "1 E\n5\n"};
  switch (sound) {
    case SoundId::kDoorOpen:
    case SoundId::kDoorClose:
    case SoundId::kSwitch: return use;
    case SoundId::kPickupHealth:
    case SoundId::kPlayerHurt:
    case SoundId::kPlayerDie: return hurt;
    case SoundId::kDryFire: return empty;
    case SoundId::kPortal: return portal;
    default: return fight;
  }
}

TEST_F(SoundProof, EveryEffectIsHeardWhereItHappens) {
  for (const SoundEffectRow& spec : kSoundEffects) {
    SCOPED_TRACE(spec.name);
    const Scene& scene = SceneFor(spec.id);
    std::filesystem::remove_all("assets/sounds");
    WriteTone(std::string("assets/sounds/") + spec.fileName, 10000, 2000);
    const Mix m = Run(scene.level(), scene.script);
    EXPECT_GE(m.FirstSound(), 0) << "silent in the " << scene.name << " scene";
  }
}

TEST_F(SoundProof, PausingAndLosingTheFocusLetASoundPlayOn) {
  WriteTone("assets/sounds/pistol.wav", 9000, 20 * kBlock);
  const Mix m = Run(Room(), "1 CTRL\n1 ESC\n5\n1 ESC\n3 UNFOCUSED\n20\n");
  // Every tick ran (paused, unfocused or not), so the shot plays whole and on time.
  for (int32_t f : {0, 2 * kBlock, 8 * kBlock, 20 * kBlock - 1}) EXPECT_EQ(m.left[f], 9000) << f;
  EXPECT_EQ(m.left[20 * kBlock], 0);
}

// Recorded runs, heard: each replays tests/sim/NAME.sim with the episode's sounds and compares a summary of
// the mix (tests/sim/NAME.audio.txt: each tick's block that is not silent, with its peaks and a hash) with the
// recorded one. Regenerate with TARSK_UPDATE_GOLDEN=1 (and say why in the commit).
struct HeardRun {
  const char* name;
  bool wholeEpisode;  // the episode's levels too (else the built-in level with the episode's sounds)
  const char* gameArgs;
};

std::string SummariseMix(const Mix& m) {
  std::string out = "frames " + std::to_string(m.left.size()) + "\n";
  for (size_t block = 0; block * kBlock < m.left.size(); ++block) {
    uint64_t hash = 14695981039346656037ull;
    int32_t peakLeft = 0;
    int32_t peakRight = 0;
    for (size_t f = block * kBlock; f < (block + 1) * kBlock && f < m.left.size(); ++f) {
      for (int16_t v : {m.left[f], m.right[f]}) {
        hash = (hash ^ static_cast<uint16_t>(v)) * 1099511628211ull;
      }
      peakLeft = std::max(peakLeft, std::abs(static_cast<int32_t>(m.left[f])));
      peakRight = std::max(peakRight, std::abs(static_cast<int32_t>(m.right[f])));
    }
    if (peakLeft == 0 && peakRight == 0) continue;
    char line[96];
    std::snprintf(line, sizeof line, "tick %zu: peak %d %d, hash %016llx\n", block + 1, peakLeft, peakRight,
                  static_cast<unsigned long long>(hash));
    out += line;
  }
  return out;
}

class HeardRuns : public ::testing::TestWithParam<HeardRun> {};

TEST_P(HeardRuns, MixAsRecorded) {
  const HeardRun& run = GetParam();
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  namespace fs = std::filesystem;
  const fs::path source = fs::path(TARSK_SOURCE_DIR) / "assets";
  if (run.wholeEpisode) {
    fs::copy(source, "assets", fs::copy_options::recursive);
  } else {
    fs::create_directories("assets");
    fs::copy(source / "sounds", "assets/sounds", fs::copy_options::recursive);
  }
  const std::string recorded = std::string(TARSK_SOURCE_DIR) + "/tests/sim/" + run.name;
  const std::string command = std::string(TARSK_BIN_DIR) + "/tarsk-sim --script '" + recorded +
                              ".sim' --audio mix.wav -- " + run.gameArgs + " >sim.out 2>sim.err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << ReadAll("sim.err");
  EXPECT_EQ(ReadAll("sim.err"), "");  // every effect's file found and read
  const std::string summary = SummariseMix(ReadMix("mix.wav"));
  const char* update = std::getenv("TARSK_UPDATE_GOLDEN");
  if (update != nullptr && std::strcmp(update, "1") == 0) {
    std::ofstream(recorded + ".audio.txt", std::ios::binary) << summary;
    return;
  }
  EXPECT_EQ(summary, ReadAll(recorded + ".audio.txt"))
      << "the mix of " << run.name << " differs (regenerate with TARSK_UPDATE_GOLDEN=1)";
}

void PrintTo(const HeardRun& run, std::ostream* out) { *out << run.name; }

const HeardRun kHeardRuns[] = {
    // The built-in level's door opened, and closed behind the player.
    {"door", false, ""},
    // The episode's first level: the door, a pistol shot, the shotgun, the pen's enemies waking.
    {"sound_episode", true, ""},
};

INSTANTIATE_TEST_SUITE_P(Recorded, HeardRuns, ::testing::ValuesIn(kHeardRuns),
                         [](const ::testing::TestParamInfo<HeardRun>& param) {
                           return std::string(param.param.name);
                         });

// The sound settings: the mixer's volume and the cue volume, each 0 (silence) .. 100 from the controls file.
TEST(SoundSettings, TheControlsFileSetsBothVolumes) {
  Controls controls = DefaultControls();
  EXPECT_EQ(controls.soundVolume, 100);
  EXPECT_EQ(controls.cueVolume, 100);
  const char text[] = "sound_volume = 0\ncue_volume = 40\n";
  ApplyControlsText(text, sizeof text - 1, "controls.cfg", controls);
  auto sound = std::make_unique<SoundOutput>();
  headless::Reset();
  ApplySoundSettings(*sound, controls);
  EXPECT_EQ(sound->mixer.volume, 0);
  EXPECT_EQ(headless::WaveVolume(), 40);
  const char bad[] = "sound_volume = 101\n";
  ApplyControlsText(bad, sizeof bad - 1, "controls.cfg", controls);
  EXPECT_EQ(controls.soundVolume, 0);
  ASSERT_EQ(headless::Problems().size(), 1u);
}

}  // namespace
