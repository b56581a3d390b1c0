-- The values of the sample's options panel, kept per player in the
-- preferences: the sound level in percent.
MakeValues{
  ValueGroup{ name = "options",
    NumberValue{ name = "soundlevel", value = 80, min = 0, max = 100, saved = true },
  },
}
