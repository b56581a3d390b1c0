/*
 * Program entry: hands the arguments to GameEntry and returns its result.
 */
#include "game/game_main.h"

int main(int argc, char** argv) { return GameEntry(argc, argv); }
