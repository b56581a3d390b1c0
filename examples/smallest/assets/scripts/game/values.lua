-- The game's values. The engine runs this file as the game starts and
-- again whenever the current player changes (after the store is emptied),
-- so every value the game reads is declared here. A value marked `saved`
-- is kept per player in the preferences and starts from the player's
-- stored number.
MakeValues{
  ValueGroup{ name = "game",
    -- How many times the player started the game.
    NumberValue{ name = "runs", value = 0, saved = true },
  },
}
