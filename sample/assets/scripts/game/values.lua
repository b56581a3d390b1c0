-- The sample game's values. The engine runs this file as the game starts,
-- and again each time the current player changes (a player made or chosen
-- in the players panel): the store is emptied first, and every value
-- declared here is declared anew, those marked `saved` with the new
-- player's stored number, text or table. A value declared anywhere else is
-- gone after such a change, so every value the game reads lives here.
--
-- The sound levels are not values: they are the player's settings of the
-- "sound" and "state" packages (the options panel shows them).
MakeValues{
  -- The options panel's choices, kept per player: how often the
  -- hidden-object room gives a hint ("often", "rarely" or "never") and
  -- whether the game starts full screen (a window for a new player).
  ValueGroup{ name = "options",
    StringValue{ name = "hints", value = "often", saved = true },
    BoolValue{ name = "fullscreen", value = false, saved = true },
  },
  -- The hidden-object room, kept per player: the level in play (its save
  -- table) and how often each object has been hidden, so that later plays
  -- hide others first.
  ValueGroup{ name = "hog",
    TableValue{ name = "room_progress", value = {}, saved = true },
    TableValue{ name = "room_usage", value = {}, saved = true },
  },
  -- What the match-three game reads: how fast pieces move (ms per cell),
  -- the shortest run, and where pieces, tile backs, locks and boards are
  -- found. Without them no board can be dealt.
  ValueGroup{ name = "r3",
    NumberValue{ name = "piece_speed", value = 110 },
    NumberValue{ name = "min_match_size", value = 3 },
    StringValue{ name = "piece_root", value = "images/match3/" },
    StringValue{ name = "piece_extension", value = ".png" },
    StringValue{ name = "tileback_root", value = "anims/match3_" },
    StringValue{ name = "lock_path", value = "images/match3/lock.png" },
    StringValue{ name = "boards_root", value = "boards/" },
    StringValue{ name = "boards_extension", value = ".txt" },
  },
}

-- The run counter of the values demo (scripts/values_demo.lua) keeps its
-- declarations in a file of its own, so that the demo can run on its own.
value.LoadValueFile("scripts/game/values_demo.lua")
