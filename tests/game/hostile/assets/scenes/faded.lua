-- A layer of its own for the fades, over the room: a window holding a
-- sprite with a child, each of which a fade may dim.
MakeScene{
  name = "faded",
  Window2D{
    name = "faded_window", x = 0, y = 0, w = 320, h = 240,
    Sprite{ name = "faded_root", x = 10, y = 10, Sprite{ name = "faded_child", x = 5 } },
  },
}
