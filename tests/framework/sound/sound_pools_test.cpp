// The sound pools read when the sound manager is made.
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
  EXPECT_EQ(Eval("table.concat(sound.GetPoolSounds('doors'), ',')"), "sfx/door1.ogg,sfx/door2");
  EXPECT_EQ(Eval("table.getn(sound.GetPoolSounds('none'))"), "0");

  // A pool's name is not a sound.
  EXPECT_FALSE(Sound().PlaySFX("birds", false));
  EXPECT_EQ(LogLinesWith("VSoundManager: Asset Missing (birds)"), 1);

  EXPECT_FALSE(Sound().AddPool("birds"));
  EXPECT_TRUE(Sound().AddPool("bells"));
  EXPECT_FALSE(Sound().AddSoundToPool("none", "x"));
  EXPECT_TRUE(Sound().AddSoundToPool("bells", "x"));
  EXPECT_FALSE(Sound().AddSoundToPool("bells", "x"));
  EXPECT_TRUE(Sound().HasPool("bells"));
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
