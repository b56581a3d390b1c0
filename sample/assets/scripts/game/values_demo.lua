-- Values of the sample game's values demo: a run counter kept per player.
MakeValues{
  ValueGroup{ name = "demo",
    NumberValue{ name = "runs", value = 0, min = 0, saved = true },
    StringValue{ name = "greeting", value = "Welcome back" },
    StringValue{ name = "firstgreeting", value = "Welcome" },
  },
}
