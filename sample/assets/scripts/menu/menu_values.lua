-- The values of the sample's options panel, kept per player in the
-- preferences: how often the hidden-object room gives a hint ("often",
-- "rarely" or "never") and whether the game starts full screen (a window
-- for a new player). The sound levels are the sound package's own
-- ("app_musiclevel", "app_soundlevel"), kept per player as well.
MakeValues{
  ValueGroup{ name = "options",
    StringValue{ name = "hints", value = "often", saved = true },
    BoolValue{ name = "fullscreen", value = false, saved = true },
  },
}
