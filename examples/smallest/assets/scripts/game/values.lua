-- The game's values and their defaults: kept per player in the preferences.
values = {
  ["app_soundlevel"] = 80,
  ["app_musiclevel"] = 60,
}
