-- What the match-three game reads, as the sample declares it.
MakeValues{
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
