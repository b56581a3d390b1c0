// The sound pools read when the sound manager is made.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/log/content_error.h"
#include "sound_fixture.h"

namespace {

TEST_F(SoundManagerTest, PoolsAreReadByTagWithoutRepeats) {
  PutTone("sfx/door1.ogg", 0.2);
  PutTone("sfx/bird.ogg", 0.2);
  Put("assets/xml/soundpools.xml",
      "<pools>\n"
      "  <doors a=\"1\"><sound>sfx/door1.ogg</sound><sound>sfx/door2</sound>"
      "<sound>sfx/door1.ogg</sound><other>sfx/x.ogg</other></doors>\n"
      "  <birds>\n    <sound>\n      sfx/bird.ogg\n    </sound>\n  </birds>\n"
      "  <doors><sound>sfx/door3.ogg</sound></doors>\n"
      "</pools>\n");
  Restart();
  const VSoundPools& pools = Sound().GetPools();
  EXPECT_EQ(pools.GetPoolCount(), 2u);
  EXPECT_EQ(pools.GetSounds("doors"), (std::vector<TString>{"sfx/door1.ogg", "sfx/door2"}));
  EXPECT_EQ(pools.GetSounds("birds"), (std::vector<TString>{"sfx/bird.ogg"}));
  EXPECT_FALSE(Sound().PoolHasSound("doors", "sfx/door3.ogg"))
      << "a repeated pool is skipped whole";
  EXPECT_FALSE(Sound().PoolHasSound("doors", "sfx/x.ogg"));
  EXPECT_EQ(LogLinesWith("VSoundManager: Pool doors lists a missing sound (sfx/door2)"), 1);
  EXPECT_EQ(LogLinesWith("lists a missing sound"), 1);
  EXPECT_TRUE(pools.GetSounds("none").empty());

  // A pool's name is not a sound.
  EXPECT_FALSE(Sound().PlaySFX("birds", false));
  EXPECT_EQ(LogLinesWith("VSoundManager: Asset Missing (birds)"), 1);

  EXPECT_FALSE(Sound().AddPool("birds"));
  EXPECT_TRUE(Sound().AddPool("bells"));
  EXPECT_FALSE(Sound().AddSoundToPool("none", "x"));
  EXPECT_TRUE(Sound().AddSoundToPool("bells", "x"));
  EXPECT_FALSE(Sound().AddSoundToPool("bells", "x"));
  EXPECT_TRUE(Sound().HasPool("bells"));

  // An empty <sound/> is an empty name in its pool, in file order; played,
  // it gives the missing-asset line and no sound.
  Put("assets/xml/soundpools.xml",
      "<pools><bells><sound/><sound>sfx/door1.ogg</sound><sound></sound></bells></pools>");
  Restart();
  EXPECT_EQ(Sound().GetPools().GetSounds("bells"), (std::vector<TString>{"", "sfx/door1.ogg"}));
  EXPECT_EQ(Eval("sound.PlaySFX('', false)"), "nil");
  EXPECT_EQ(LogLinesWith("VSoundManager: Asset Missing ()"), 1);
  EXPECT_TRUE(Sound().GetPlaying().empty());
}

// A sound's name is its text as the reader gives it: a quoted name keeps
// every blank it holds, at its ends too.
TEST_F(SoundManagerTest, AQuotedSoundNameKeepsItsBlanks) {
  Put("assets/xml/soundpools.xml",
      "<pools><quoted><sound>\" sfx/door one.ogg \"</sound><sound>\"sfx/a  b.ogg\"</sound>"
      "<sound>\n  sfx/plain.ogg\n</sound></quoted></pools>");
  Restart();
  EXPECT_EQ(Sound().GetPools().GetSounds("quoted"),
            (std::vector<TString>{" sfx/door one.ogg ", "sfx/a  b.ogg", "sfx/plain.ogg"}));
  EXPECT_TRUE(Sound().PoolHasSound("quoted", " sfx/door one.ogg "));
}

// A pools file far larger than any game's (a long comment, here) is read
// whole.
TEST_F(SoundManagerTest, ALargePoolsFileIsRead) {
  PutTone("sfx/a.ogg", 0.2);
  Put("assets/xml/soundpools.xml", "<pools><!-- " + std::string(3u << 19, 'x') +
                                       " --><bells><sound>sfx/a.ogg</sound></bells></pools>");
  Restart();
  EXPECT_EQ(Sound().GetPools().GetSounds("bells"), (std::vector<TString>{"sfx/a.ogg"}));
}

TEST_F(SoundManagerTest, AMissingOrBrokenPoolsFileGivesNoPools) {
  EXPECT_EQ(Sound().GetPools().GetPoolCount(), 0u);
  for (const char* text :
       {"", "<pools><doors><sound>a</sound>", "ZXML\x01\x02", "not xml at all"}) {
    Put("assets/xml/soundpools.xml", text);
    Restart();
    EXPECT_LE(Sound().GetPools().GetPoolCount(), 1u) << text;
  }
}

// A broken pools file is named once on standard error and in the log, with
// the file, line and column of the first fault and the reason (an end tag of
// another name, which closes the innermost element all the same, as a
// warning), and the pools that can be read are kept.
TEST_F(SoundManagerTest, ABrokenPoolsFileIsNamedWithItsPlaceAndWhatCanBeReadIsKept) {
  PutTone("sfx/a.ogg", 0.2);
  PutTone("sfx/b.ogg", 0.2);
  const struct {
    const char* what;
    const char* text;
    const char* said;
    std::vector<std::pair<const char*, const char*>> kept;  // pool, sound
  } cases[] = {
      {"an end tag that names another element",
       "<pools>\n  <doors>\n    <sound>sfx/a.ogg</sond>\n  </doors>\n  "
       "<birds><sound>sfx/b.ogg</sound></birds>\n</pools>\n",
       "xml/soundpools.xml:3:21: warning: </sond> closes <sound>",
       {{"doors", "sfx/a.ogg"}, {"birds", "sfx/b.ogg"}}},
      {"a file that ends inside a pool",
       "<pools>\n<doors>\n<sound>sfx/a.ogg</sound>\n",
       "xml/soundpools.xml:4:1: warning: the file ends before <doors> is closed; it is read as "
       "closed there",
       {{"doors", "sfx/a.ogg"}}},
      // An empty <sound/> lists an empty name, once.
      {"a sound that names no file",
       "<pools>\n  <doors>\n    <sound> </sound>\n    <sound>sfx/a.ogg</sound><sound/>\n  "
       "</doors>\n</pools>\n",
       "xml/soundpools.xml:3:5: warning: Pool doors has a <sound> that names no file; it is listed "
       "as an empty name, which plays nothing",
       {{"doors", ""}, {"doors", "sfx/a.ogg"}}},
      {"a sound file that is not there",
       "<pools>\n  <doors><sound>sfx/a.ogg</sound>\n    "
       "<sound>sfx/c.ogg</sound></doors>\n</pools>\n",
       "xml/soundpools.xml:3:5: VSoundManager: Pool doors lists a missing sound (sfx/c.ogg)",
       {{"doors", "sfx/a.ogg"}, {"doors", "sfx/c.ogg"}}},
      {"a pool declared twice",
       "<pools>\n <doors><sound>sfx/a.ogg</sound></doors>\n "
       "<doors><sound>sfx/b.ogg</sound></doors>\n</pools>\n",
       "xml/soundpools.xml:3:2: Pool doors is declared again (first at line 2)",
       {{"doors", "sfx/a.ogg"}}},
      // Named once, at its first fault, with what it means.
      {"no XML at all", "not xml at all",
       "xml/soundpools.xml:1:1: text outside the document's element; it is left out; there are no sound pools", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("assets/xml/soundpools.xml", c.text);
    // Each case is another file under the same name: its faults are new.
    ForgetContentErrors();
    const std::string logBefore = LogText();
    testing::internal::CaptureStderr();
    Restart();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line: " << said;
    const std::string first = said.substr(0, said.find('\n'));
    const std::string log = LogText().substr(logBefore.size());
    size_t times = 0;
    for (size_t at = log.find(first); at != std::string::npos; at = log.find(first, at + 1)) ++times;
    EXPECT_EQ(times, 1u) << "named once in the log: " << log;
    for (const auto& [pool, sound] : c.kept) EXPECT_TRUE(Sound().PoolHasSound(pool, sound)) << pool << " " << sound;
  }
}

// Each fault of one file is named, once each, in the order of the file:
// they stand apart, and the author mends each. A second start names
// nothing again.
TEST_F(SoundManagerTest, EveryFaultOfAPoolsFileIsNamedOnce) {
  PutTone("sfx/a.ogg", 0.2);
  Put("assets/xml/soundpools.xml",
      "<pools>\n"
      "  <doors>\n    <sound>sfx/a.ogg</sound>\n    <sound>sfx/gone.ogg</sound>\n"
      "    <note>sfx/a.ogg</note>\n    <sound/>\n  </doors>\n"
      "  <doors><sound>sfx/a.ogg</sound></doors>\n"
      "  <birds><sound>sfx/lost.ogg</sound></birds>\n"
      "</pools>\n");
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  Restart();
  Restart();
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "xml/soundpools.xml:4:5: VSoundManager: Pool doors lists a missing sound (sfx/gone.ogg)\n"
      "xml/soundpools.xml:5:5: Pool doors holds <note>, not <sound>; it is left out\n"
      "xml/soundpools.xml:6:5: warning: Pool doors has a <sound> that names no file; it is "
      "listed as an empty name, which plays nothing\n"
      "xml/soundpools.xml:8:3: Pool doors is declared again (first at line 2); this one is "
      "left out\n"
      "xml/soundpools.xml:9:10: VSoundManager: Pool birds lists a missing sound "
      "(sfx/lost.ogg)\n");
  EXPECT_EQ(Sound().GetPools().GetSounds("birds"), (std::vector<TString>{"sfx/lost.ogg"}));
}

// A game whose sound folder is gone: each of its many missing sounds is
// named, once, with its place.
TEST_F(SoundManagerTest, EachOfAThousandMissingSoundsIsNamed) {
  std::string text = "<pools><steps>\n";
  for (int i = 0; i < 1000; ++i) text += "<sound>sfx/step" + std::to_string(i) + ".ogg</sound>\n";
  Put("assets/xml/soundpools.xml", text + "</steps></pools>\n");
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  Restart();
  Restart();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1000);
  for (int i : {0, 10, 999})
    EXPECT_NE(said.find("xml/soundpools.xml:" + std::to_string(i + 2) +
                        ":1: VSoundManager: Pool steps lists a missing sound (sfx/step" +
                        std::to_string(i) + ".ogg)\n"),
              std::string::npos)
        << i;
}

}  // namespace

namespace {

// The sample game's pools file, with its declaration and comment.
TEST_F(SoundManagerTest, TheSampleGamesPoolsAreRead) {
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/sample/assets/xml/soundpools.xml",
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Put("assets/xml/soundpools.xml", text.str());
  Restart();
  EXPECT_EQ(Sound().GetPools().GetSounds("voices"),
            (std::vector<TString>{"sounds/vo_welcome.ogg", "sounds/vo_hint.ogg"}));
}

}  // namespace
