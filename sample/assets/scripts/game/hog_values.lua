-- Values of the sample's hidden-object room, kept per player in the
-- preferences: the level in play (its save table) and how often each object
-- has been hidden, so that later plays hide others first.
MakeValues{
  ValueGroup{ name = "hog",
    TableValue{ name = "room_progress", value = {}, saved = true },
    TableValue{ name = "room_usage", value = {}, saved = true },
  },
}
