-- The values of the sample's options panel, kept per player in the
-- preferences: how often the hidden-object room gives a hint ("often",
-- "rarely" or "never"). The sound levels are the sound package's own
-- ("app_musiclevel", "app_soundlevel"), kept per player as well.
MakeValues{
  ValueGroup{ name = "options",
    StringValue{ name = "hints", value = "often", saved = true },
  },
}
