-- One window for the cases to build in.
MakeScene{
  name = "room",
  Window2D{ name = "window", x = 0, y = 0, w = 320, h = 240 },
}
