// The match-three rules on a recorded board: building a game, each
// mechanic's presses, runs and their removal, falling and refill, goals and
// the win.
#include <algorithm>
#include <cstring>

#include "core/platform/log/content_error.h"
#include "match_three_fixture.h"

namespace {

using R3GameTest = MatchThreeTest;

const char* const kFourGoals =
    "<goal object=\"a\" amount=\"100\"/><goal object=\"b\" amount=\"100\"/>"
    "<goal object=\"c\" amount=\"100\"/><goal object=\"d\" amount=\"100\"/>";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(R3GameTest, InitGameBuildsPiecesTilebacksLocksAndNoRuns) {
  values->SetString("r3.tileback_root", "tiles/", false);
  Level("10:10:40:40,0:0:0:0,1:0:0:0,2:0:0:0,3:0:0:0,0:1:2:0,1:1:0:3,2:1:0:0,3:1:0:0,"
        "0:2:0:0,1:2:0:0,2:2:0:0,3:2:0:0,0:3:0:0,1:3:0:0,2:3:0:0",
        std::string("<tileback>stone</tileback>") + kFourGoals);
  game->InitGame({200, 100});
  EXPECT_EQ(game->GetPieceTypes(), (std::vector<TString>{"a", "b", "c", "d"}));
  EXPECT_EQ(view->made.size(), 15u);
  EXPECT_TRUE(game->FindAllMatches().empty()) << "new pieces avoid runs";
  EXPECT_EQ(At(1, 1).texture, TString("pieces/") + At(1, 1).type + ".png");
  EXPECT_EQ(view->tilebackTexture, "tiles/stone");
  EXPECT_EQ(view->frames.size(), 16u) << "the missing corner has present neighbours";
  EXPECT_EQ(view->frames[(R3GridPos{0, 1})], 2);
  EXPECT_EQ(view->frames[(R3GridPos{3, 3})], 13);
  EXPECT_EQ(view->locks[(R3GridPos{1, 1})], 3);
  EXPECT_EQ(game->GetEntryCells(), (std::vector<R3GridPos>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_FALSE(game->GetPieceAtPos({3, 3}));
  EXPECT_FALSE(game->IsTargetFree({3, 3})) << "no cell, no entry";
  // The pieces span (0, 0) to (30, 30): their middle lands on the centre.
  EXPECT_FLOAT_EQ(view->offset.x, 185.0f);
  EXPECT_FLOAT_EQ(view->offset.y, 85.0f);
}

// Tile backs whose animation carries a frame script of its own each run it
// in a script state of their own: a board whose tile backs' states would
// take the deal past its bound deals with none made (named once, with the
// animation), where it would exhaust the machine; a smaller one runs them.
TEST_F(R3GameTest, TilebacksRunTheirFrameScriptUnlessTheirScriptsWouldPassTheDealsBound) {
  values->SetString("r3.tileback_root", "tiles/", false);
  // A script state of 1 MiB a tile back, so that a board of 23 x 23 passes
  // the bound.
  view->scriptBytes = size_t{1} << 20;
  const struct {
    int side;
    bool runs;
  } cases[] = {{8, true}, {23, false}, {8, true}};
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    Level(Rectangle(c.side, c.side), std::string("<tileback>stone</tileback>") + kFourGoals);
    game->InitGame({});
    EXPECT_EQ(view->runsFrameScript, c.runs) << c.side;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tiles/stone: the tile backs' frame script is not run as the board is dealt: a script "
            "state for each of the board's 529 tile backs would take some 529 MiB, more than "
            "the 512 MiB a board may take; a tile back runs it when something asks for its "
            "script\n");
  ForgetContentErrors();
}

// InitGame ends even where every draw would stand in a run.
TEST_F(R3GameTest, InitGameEndsWhereEveryPlacementWouldMatch) {
  const struct {
    const char* label;
    const char* goals;
    bool minimumDefined;
  } cases[] = {
      {"one goal type", "<goal object=\"a\" amount=\"3\"/>", true},
      {"no goals", "", true},
      {"no minimum match size", kFourGoals, false},
  };
  for (const auto& c : cases) {
    if (!c.minimumDefined) {
      values->ClearValues();
      values->SetString("r3.boards_root", "boards/", false);
      values->SetString("r3.boards_extension", ".txt", false);
    }
    Level(Rectangle(5, 5), c.goals);
    view->made.clear();
    game->InitGame({});
    EXPECT_EQ(view->made.size(), 25u) << c.label;
    EXPECT_LE(counter, 25u * (R3Game::kMaxAvoidanceDraws + 1)) << c.label;
    counter = 0;
  }
}

TEST_F(R3GameTest, NormalMechanicSelectsDeselectsAndSwapsOnlyIntoRuns) {
  Level(Rectangle(4, 4), kFourGoals);
  game->InitGame({});
  Paint({"abaa", "cdcd", "dcdc", "cdcd"});
  ASSERT_TRUE(game->FindAllMatches().empty());

  Press(0, 0);
  EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({0, 0}));
  EXPECT_TRUE(At(0, 0).highlighted);
  Press(0, 0);
  EXPECT_FALSE(game->GetSelected());
  EXPECT_FALSE(At(0, 0).highlighted);

  // A diagonal neighbour is selected instead under the normal mechanic.
  Press(0, 0);
  Press(1, 1);
  EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({1, 1}));
  EXPECT_FALSE(At(0, 0).highlighted);
  // A neighbour whose swap makes no run is selected; nothing moves.
  Press(2, 1);
  Press(3, 1);
  EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({3, 1}));
  EXPECT_EQ(game->GetMovingPieces(), 0);

  // A swap that makes a run starts both moves at once.
  const R3PiecePtr first = game->GetPieceAtPos({0, 0});
  const R3PiecePtr second = game->GetPieceAtPos({1, 0});
  Press(0, 0);
  Press(1, 0);
  EXPECT_EQ(game->GetPieceAtPos({1, 0}), first);
  EXPECT_EQ(game->GetPieceAtPos({0, 0}), second);
  EXPECT_EQ(game->GetMovingPieces(), 2);
  EXPECT_FALSE(game->GetSelected());
  EXPECT_FALSE(At(0, 0).highlighted || At(1, 0).highlighted);
  EXPECT_FLOAT_EQ(static_cast<FakePiece&>(*first).travel.x, 10.0f);
  // Presses wait while pieces move.
  Press(2, 2);
  EXPECT_FALSE(game->GetSelected());

  Settle();
  const std::string log = Log();
  EXPECT_EQ(log.rfind("Da;Da;Da;M(3,0)(2,0)(1,0);", 0), 0u) << log;
  EXPECT_EQ(Picture()[1], "cdcd");
  EXPECT_EQ(game->GetMovingPieces(), 0);
  EXPECT_TRUE(game->FindAllMatches().empty());
}

// A swap test over the pieces map itself (as a move search walks it)
// leaves the map as it was.
TEST_F(R3GameTest, TentativeSwapsOverTheMapsOwnEntriesRestoreIt) {
  Level(Rectangle(4, 4), kFourGoals);
  game->InitGame({});
  Paint({"abaa", "cdcd", "dcdc", "cdcd"});
  const std::vector<std::string> before = Picture();
  for (const auto& [pos, piece] : game->Pieces()) {
    const R3PiecePtr held = piece;
    R3RunVector runs;
    if (const R3PiecePtr right = game->GetPieceAtPos({pos.x + 1, pos.y}))
      game->SwapMakesMatch(piece, right, runs);
    if (const R3PiecePtr below = game->GetPieceAtPos({pos.x, pos.y + 1}))
      game->WouldMatchAt(piece, below->GetGridPos(), runs);
    EXPECT_EQ(piece, held);
    EXPECT_EQ(piece->GetGridPos(), pos);
  }
  EXPECT_EQ(Picture(), before);
}

TEST_F(R3GameTest, LockedPiecesCannotBePressed) {
  Level("10:10:30:10,0:0:0:0,1:0:0:1,2:0:0:0", kFourGoals);
  game->InitGame({});
  Press(1, 0);
  EXPECT_FALSE(game->GetSelected());
  Press(0, 0);
  Press(1, 0);
  EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({0, 0}));
}

TEST_F(R3GameTest, DiagonalNeighboursSwapOnlyUnderTheDiagonalMechanic) {
  for (const char* mechanic : {"normal", "diagonal"}) {
    Level(Rectangle(4, 4), std::string("<mechanic>") + mechanic + "</mechanic>" + kFourGoals);
    game->InitGame({});
    Paint({"dbaa", "acdc", "cdcd", "dcdc"});
    ASSERT_TRUE(game->FindAllMatches().empty());
    Press(0, 1);
    Press(1, 0);
    if (std::string(mechanic) == "normal") {
      EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({1, 0})) << mechanic;
      EXPECT_EQ(game->GetMovingPieces(), 0) << mechanic;
    } else {
      EXPECT_FALSE(game->GetSelected()) << mechanic;
      EXPECT_EQ(game->GetMovingPieces(), 2) << mechanic;
      Settle();
    }
  }
}

TEST_F(R3GameTest, FloodRemovesTheConnectedGroupOfThePressedType) {
  Level(Rectangle(4, 3), std::string("<mechanic>flood</mechanic>") + kFourGoals);
  game->InitGame({});
  Paint({"aabc", "cabd", "aacd"});
  // A group smaller than the minimum does nothing.
  Press(3, 1);
  EXPECT_EQ(game->GetMovingPieces(), 0);
  EXPECT_EQ(Log(), "");
  Press(1, 1);
  // Each piece counts for its goal, then the group goes, in the order it
  // was found: passes from the newest member, the pressed piece, its
  // neighbours above and below, then theirs.
  EXPECT_EQ(Log(), "Da;Da;Da;Da;Da;M(1,1)(1,0)(1,2)(0,2)(0,0);");
  EXPECT_GT(game->GetMovingPieces(), 0);
  Settle();
  EXPECT_FALSE(game->AreMatchesPending()) << "no removal pass follows a rest under flood";

  // Without a minimum match size any group goes.
  values->ClearValues();
  ClearLog();
  Press(3, 0);
  EXPECT_EQ(Count(Log(), "M("), 1u);
}

TEST_F(R3GameTest, SwapMechanicExchangesTheHeldPiece) {
  Level(Rectangle(4, 3), std::string("<mechanic>swap</mechanic>") + kFourGoals);
  game->InitGame({});
  const R3PiecePtr held = game->GetSelected();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->GetGridPos(), kR3NoPos);
  EXPECT_EQ(static_cast<FakePiece&>(*held).layer, R3Game::kHeldPieceLayer);
  EXPECT_FALSE(static_cast<FakePiece&>(*held).pickable);
  EXPECT_EQ(game->Pieces().count(kR3NoPos), 0u) << "the held piece is in no cell";
  Paint({"bccd", "dadb", "cacb"});
  held->SetType("a", "");
  // The held piece follows the mouse.
  view->mouse = {33, 44};
  game->Update("mousemove", 0, 0, 0);
  EXPECT_FLOAT_EQ(held->GetBoardPosition().x, 33.0f);

  // Where the held piece would make no run nothing happens.
  Press(3, 0);
  EXPECT_EQ(game->GetSelected(), held);
  const R3PiecePtr pressed = game->GetPieceAtPos({1, 0});
  Press(1, 0);
  EXPECT_EQ(game->GetSelected(), pressed);
  EXPECT_EQ(pressed->GetGridPos(), kR3NoPos);
  EXPECT_FALSE(static_cast<FakePiece&>(*pressed).pickable);
  EXPECT_EQ(Log().rfind("Da;Da;Da;M(1,2)(1,1)(1,0);", 0), 0u) << Log();
  EXPECT_FALSE(static_cast<FakePiece&>(*held).onBoard) << "the placed piece stood in the run";
  EXPECT_EQ(game->Pieces().count(kR3NoPos), 0u);
  Settle();
  EXPECT_EQ(game->Pieces().count(kR3NoPos), 0u);
}

// The order of a removal's events: goal events per piece, then the run.
TEST_F(R3GameTest, ARemovalFiresGoalEventsBeforeTheRunAndWinsOnce) {
  Level(Rectangle(3, 1), "<goal object=\"r\" amount=\"3\"/>");
  game->InitGame({});
  EXPECT_FALSE(game->IsWon());
  game->RemoveMatches();
  EXPECT_EQ(Log(), "Dr;Dr;Or;Dr;A;G;M(2,0)(1,0)(0,0);");
  EXPECT_TRUE(game->IsWon());
  ASSERT_EQ(Run(lua.get(), "won = r3.IsWon()"), "");
  EXPECT_EQ(Global(lua.get(), "won"), "true");
  // A new game starts afresh and can be won again.
  game->InitGame({});
  EXPECT_FALSE(game->IsWon());
  ClearLog();
  game->RemoveMatches();
  EXPECT_EQ(Log(), "Dr;Dr;Or;Dr;A;G;M(2,0)(1,0)(0,0);");
}

// A script that deals again from the game's own events (the next level on
// OnGameOver, a fresh board on OnAllGoalsObtained or a goal's event) starts
// a game whose one-shot events fire again, and the removal that fired them
// stops: the rest of its run was of the earlier deal.
TEST_F(R3GameTest, ADealFromAGameEventStartsAGameThatEndsAgain) {
  const struct {
    const char* event;
    const char* logged;  // the event's own entry, the last of the removal
  } cases[] = {{"OnGameOver", "G;"}, {"OnAllGoalsObtained", "A;"}, {"OnGoalObtained", "Or;"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    Level(Rectangle(3, 1), "<goal object=\"r\" amount=\"3\"/>");
    ASSERT_EQ(
        Run(lua.get(), std::string("dealt = 0; local was = cb.") + c.event + "; cb." + c.event +
                           " = function(o) was(o); dealt = dealt + 1; r3.InitGame{} end"),
        "");
    game->InitGame({});
    for (int deal = 1; deal <= 3; ++deal) {
      ClearLog();
      game->RemoveMatches();
      Settle();
      EXPECT_EQ(Global(lua.get(), "dealt"), std::to_string(deal));
      const std::string log = Log();
      EXPECT_TRUE(log.size() >= std::strlen(c.logged) &&
                  log.compare(log.size() - std::strlen(c.logged), std::string::npos, c.logged) == 0)
          << log;
      EXPECT_FALSE(game->IsWon());
      EXPECT_EQ(game->GetLevel()->Goals()[0].remaining, 3);
    }
    ASSERT_EQ(Run(lua.get(), std::string("cb.") + c.event + " = function() end"), "");
  }
}

TEST_F(R3GameTest, MasteryCountsOnWithoutEventsOfItsOwn) {
  Level(Rectangle(1, 1), "<goal object=\"r\" amount=\"3\" mastery=\"2\"/>");
  game->InitGame({});
  for (int i = 0; i < 7; ++i) game->CountPieceForGoal({0, 0});
  EXPECT_EQ(Log(), "Dr;Dr;Or;Dr;A;G;Dr;Dr;");
  EXPECT_EQ(game->GetLevel()->Goals()[0].remaining, -2);
  // A piece whose type has no goal counts for nothing.
  At(0, 0).type = "other";
  game->CountPieceForGoal({0, 0});
  EXPECT_EQ(Log(), "Dr;Dr;Or;Dr;A;G;Dr;Dr;");
}

TEST_F(R3GameTest, GoalsMetWhileALockRemainsWinAtTheLastLock) {
  Level("10:10:30:10,0:0:0:1,1:0:0:0,2:0:0:0", "<goal object=\"r\" amount=\"2\"/>");
  game->InitGame({});
  EXPECT_EQ(view->locks[(R3GridPos{0, 0})], 1);
  game->RemoveMatches();
  EXPECT_EQ(Log(), "Dr;Or;Dr;A;G;M(2,0)(1,0)(0,0);");
  EXPECT_TRUE(game->GetPieceAtPos({0, 0})) << "the locked piece stays";
  EXPECT_EQ(view->locks[(R3GridPos{0, 0})], 0);
}

TEST_F(R3GameTest, LocksThenMarksComeOffOneHitAtATime) {
  Level("10:10:20:10,0:0:2:3,1:0:0:0", "<goal object=\"r\" amount=\"0\"/>");
  game->InitGame({});
  EXPECT_EQ(view->GetLockSpriteCount({0, 0}), 3);
  EXPECT_EQ(view->frames[(R3GridPos{0, 0})], 2);
  for (int hit = 1; hit <= 3; ++hit) {
    game->HitCell({0, 0});
    EXPECT_EQ(view->GetLockSpriteCount({0, 0}), 3 - hit) << hit;
    EXPECT_EQ(view->frames[(R3GridPos{0, 0})], 2) << "marks wait for the locks";
  }
  EXPECT_FALSE(game->IsWon());
  game->HitCell({0, 0});
  EXPECT_EQ(view->frames[(R3GridPos{0, 0})], 1);
  game->HitCell({0, 0});
  EXPECT_EQ(view->frames[(R3GridPos{0, 0})], 0);
  EXPECT_TRUE(game->IsWon());
  EXPECT_EQ(Log(), "G;");
}

// A count the board's byte keeps as negative is played as kept: 200 marks
// are -56, which each hit takes one off, round through 127, to 0 at the
// 200th hit; -1 locks take 255 hits and show no lock sprite. A cell with a
// mark and one with -1 marks are both marked, though their sum is 0.
TEST_F(R3GameTest, CountsKeptAsNegativeComeOffAsTheByteCounts) {
  Level("10:10:40:10,0:0:200:0,1:0:0:-1,2:0:1:0,3:0:255:0", "<goal object=\"r\" amount=\"0\"/>");
  ASSERT_TRUE(game->GetLevel()->GetError().reason.IsEmpty())
      << game->GetLevel()->GetError().Describe().CStr();
  game->InitGame({});
  const R3Board& board = *game->GetBoard();
  EXPECT_EQ(board.CellAt({0, 0})->marks, -56);
  EXPECT_EQ(view->GetLockSpriteCount({1, 0}), 0);
  for (int hit = 1; hit <= 200; ++hit) {
    game->HitCell({0, 0});
    if (hit == 72) {
      EXPECT_EQ(board.CellAt({0, 0})->marks, -128);
    } else if (hit == 73) {
      EXPECT_EQ(board.CellAt({0, 0})->marks, 127);
    }
  }
  EXPECT_EQ(board.CellAt({0, 0})->marks, 0);
  EXPECT_EQ(view->frames[(R3GridPos{0, 0})], 0);
  for (int hit = 1; hit <= 255; ++hit) game->HitCell({1, 0});
  EXPECT_EQ(board.CellAt({1, 0})->locks, 0);
  EXPECT_TRUE(board.AnyMarks()) << "1 and -1 marks left";
  game->HitCell({2, 0});
  EXPECT_FALSE(game->IsWon());
  for (int hit = 1; hit <= 255; ++hit) game->HitCell({3, 0});
  EXPECT_TRUE(game->IsWon());
  EXPECT_EQ(Log(), "G;");
}

TEST_F(R3GameTest, ACrossIsTwoRunsThatShareTheCentre) {
  for (const bool locked : {false, true}) {
    Level(std::string("10:10:30:30,0:0:0:0,1:0:0:0,2:0:0:0,0:1:0:0,1:1:0:") + (locked ? "3" : "0") +
              ",2:1:0:0,0:2:0:0,1:2:0:0,2:2:0:0",
          kFourGoals);
    game->InitGame({});
    Paint({"bab", "aaa", "bab"});
    const R3RunVector runs = game->FindAllMatches();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Positions(), (std::vector<R3GridPos>{{1, 2}, {1, 1}, {1, 0}}));
    EXPECT_EQ(runs[1].Positions(), (std::vector<R3GridPos>{{2, 1}, {1, 1}, {0, 1}}));
    ClearLog();
    game->RemoveMatches();
    EXPECT_EQ(Count(Log(), "Da;"), locked ? 6u : 5u) << Log();
    EXPECT_EQ(static_cast<bool>(game->GetPieceAtPos({1, 1})), locked);
    Settle();
  }
}

TEST_F(R3GameTest, RunsAreMaximalAndEndAtMovingPieces) {
  Level(Rectangle(5, 1), kFourGoals);
  game->InitGame({});
  Paint({"aaaaa"});
  R3RunVector runs = game->FindAllMatches();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Positions(), (std::vector<R3GridPos>{{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}));
  At(2, 0).moving = true;
  EXPECT_TRUE(game->FindAllMatches().empty());
}

TEST_F(R3GameTest, CascadesCountPassesWithRunsThePlayerDidNotMake) {
  Level(Rectangle(3, 3), kFourGoals);
  game->InitGame({});
  Paint({"bcb", "cac", "aba"});
  ASSERT_TRUE(game->FindAllMatches().empty());
  // The refill after the swap's run brings three d (a new run), then a, b, a.
  draws = {3, 3, 3, 0, 1, 0};
  Press(1, 2);
  Press(1, 1);
  Settle();
  EXPECT_EQ(game->cascades, (std::vector<int32_t>{1}));
  EXPECT_EQ(game->GetCascadeCount(), 0);
  EXPECT_EQ(Picture(), (std::vector<std::string>{"aba", "bcb", "cbc"}));
}

// One column or row along each gravity: the pieces upstream of a removed
// piece all move one cell at once, and a new piece enters from outside.
TEST_F(R3GameTest, GravityPullsEveryUpstreamPieceAndRefillsFromOutside) {
  const struct {
    const char* word;
    int columns, rows;
    R3GridPos removed;
    std::vector<R3GridPos> movers;  // before the removal
    R3GridPos spawn;
    R3GridPos entry;
  } cases[] = {
      {"down", 1, 6, {0, 3}, {{0, 2}, {0, 1}, {0, 0}}, {0, -1}, {0, 0}},
      {"up", 1, 6, {0, 2}, {{0, 3}, {0, 4}, {0, 5}}, {0, 6}, {0, 5}},
      {"left", 6, 1, {3, 0}, {{2, 0}, {1, 0}, {0, 0}}, {-1, 0}, {0, 0}},
      {"right", 6, 1, {2, 0}, {{3, 0}, {4, 0}, {5, 0}}, {6, 0}, {5, 0}},
  };
  for (const auto& c : cases) {
    Level(Rectangle(c.columns, c.rows),
          std::string("<gravity>") + c.word + "</gravity>" + kFourGoals);
    view->made.clear();
    game->InitGame({});
    EXPECT_EQ(game->GetEntryCells(), std::vector<R3GridPos>{c.entry}) << c.word;
    std::vector<R3PiecePtr> movers;
    for (const R3GridPos pos : c.movers) movers.push_back(game->GetPieceAtPos(pos));
    game->RemoveMatch(R3MatchList(c.removed));
    EXPECT_TRUE(game->MovePieces()) << c.word;
    EXPECT_EQ(game->GetMovingPieces(), 4) << c.word;
    R3GridPos expected = c.removed;
    for (size_t i = 0; i < movers.size(); ++i) {
      EXPECT_EQ(movers[i]->GetGridPos(), expected) << c.word << " mover " << i;
      EXPECT_EQ(game->GetPieceAtPos(expected), movers[i]) << c.word;
      expected = c.movers[i];
    }
    const auto& spawned = view->made.back();
    EXPECT_EQ(spawned->GetPreviousPos(), c.spawn) << c.word;
    EXPECT_EQ(spawned->GetGridPos(), c.entry) << c.word;
    EXPECT_FLOAT_EQ(spawned->travel.x, (c.entry.x - c.spawn.x) * 10.0f) << c.word;
    EXPECT_FLOAT_EQ(spawned->travel.y, (c.entry.y - c.spawn.y) * 10.0f) << c.word;
    EXPECT_EQ(game->Pieces().count(c.spawn), 0u) << c.word;
    Settle();
    EXPECT_EQ(game->GetMovingPieces(), 0) << c.word;
  }
}

// Below locks, a cell on the centre column is fed from the right first, and
// the piece that slid in does not slide back.
TEST_F(R3GameTest, SidewaysFeedingPrefersTheCentreSideAndNeverSlidesBack) {
  Level("10:10:30:30,1:0:0:1,2:0:0:1,0:1:0:0,1:1:0:0,2:1:0:0,0:2:0:0,1:2:0:0,2:2:0:0", kFourGoals);
  game->InitGame({});
  ASSERT_FLOAT_EQ(game->GetBoard()->GetCentre().x, 1.0f);
  for (const auto& [pos, piece] : game->Pieces())
    if (piece) piece->SetPreviousPos(kR3NoPos);
  const R3PiecePtr right = game->GetPieceAtPos({2, 1});
  game->RemoveMatch(R3MatchList({1, 1}));
  EXPECT_TRUE(game->FillCell({1, 1}, R3Gravity::kDown, 0, false));
  EXPECT_EQ(game->GetPieceAtPos({1, 1}), right);
  EXPECT_TRUE(game->IsTargetFree({2, 1}));
  Settle(false);
  EXPECT_EQ(game->GetPieceAtPos({1, 1}), right) << "it does not slide back";
  EXPECT_TRUE(game->IsTargetFree({2, 1}));
  EXPECT_TRUE(game->AreMatchesPending()) << "the board rests";
}

// A piece that was still moving when the board was dealt again does not
// count as one of the new game's moves when it arrives.
TEST_F(R3GameTest, APieceOfAnEarlierGameArrivesWithoutEffect) {
  Level(Rectangle(3, 3), kFourGoals);
  game->InitGame({});
  game->RemoveMatch(R3MatchList({1, 2}));
  ASSERT_TRUE(game->MovePieces());
  const auto stale = view->made.back();
  game->InitGame({});
  game->RemoveMatch(R3MatchList({0, 2}));
  ASSERT_TRUE(game->MovePieces());
  const int32_t moving = game->GetMovingPieces();
  stale->moving = false;
  game->OnPieceArrived(stale);
  EXPECT_EQ(game->GetMovingPieces(), moving);
  Settle();
  EXPECT_EQ(game->GetMovingPieces(), 0);
}

// A new deal takes the old selection out of play: a press beside its old
// cell selects, swaps nothing in from the old board, and play goes on.
TEST_F(R3GameTest, ANewDealLeavesNoStaleSelection) {
  Level(Rectangle(4, 4), kFourGoals);
  game->InitGame({});
  Press(1, 1);
  const R3PiecePtr old = game->GetPieceAtPos({1, 1});
  ASSERT_EQ(game->GetSelected(), old);
  game->InitGame({});
  EXPECT_FALSE(game->GetSelected());
  EXPECT_FALSE(static_cast<FakePiece&>(*old).highlighted);
  // The old piece's press reaches the game still (its sprite may outlive
  // the deal), and is refused.
  game->OnPieceClicked(old);
  EXPECT_FALSE(game->GetSelected());
  // Whatever types the new board has, a press beside the old cell starts
  // no move and selects the pressed piece.
  Paint({"abab", "cdcd", "abab", "cdcd"});
  Press(1, 2);
  EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({1, 2}));
  EXPECT_EQ(game->GetMovingPieces(), 0);
  for (const auto& [pos, piece] : game->Pieces()) EXPECT_NE(piece, old) << pos.x << "," << pos.y;
  // A swap on the new board still plays.
  Paint({"abaa", "cdcd", "dcdc", "cdcd"});
  Press(1, 2);
  Press(0, 0);
  Press(1, 0);
  EXPECT_EQ(game->GetMovingPieces(), 2);
  Settle();
  EXPECT_EQ(game->GetMovingPieces(), 0);
}

// A selected piece that was removed by a run is forgotten: pressing a
// neighbour of its cell selects that neighbour.
TEST_F(R3GameTest, ASelectedPieceTakenOffTheBoardIsForgotten) {
  Level(Rectangle(4, 4), kFourGoals);
  game->InitGame({});
  // Moved into (1, 2), the gone piece would stand in a run of a.
  Paint({"....", ".a..", "a.a.", "...."});
  Press(1, 1);
  const R3PiecePtr gone = game->GetPieceAtPos({1, 1});
  // Taken off the board without the game's own removal (as a script might).
  game->ClearPieceAt({1, 1});
  Press(1, 2);
  EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({1, 2}));
  EXPECT_FALSE(static_cast<FakePiece&>(*gone).highlighted);
  EXPECT_EQ(game->GetMovingPieces(), 0);
}

// With the diagonal mechanic presses are taken while pieces fall; a
// selected piece that is falling is not swapped, and the board comes to
// rest with its removal pass.
TEST_F(R3GameTest, AFallingSelectionIsNotSwapped) {
  Level(Rectangle(3, 4), std::string("<mechanic>diagonal</mechanic>") + kFourGoals);
  game->InitGame({});
  Paint({"bcd", "cab", "dbc", "bcd"});
  ASSERT_TRUE(game->FindAllMatches().empty());
  // (1, 1) is selected, then the piece below it goes and it starts to fall.
  Press(1, 1);
  const R3PiecePtr selected = game->GetSelected();
  ASSERT_TRUE(selected);
  game->RemoveMatch(R3MatchList({1, 2}));
  ASSERT_TRUE(game->MovePieces());
  ASSERT_TRUE(selected->IsMoving());
  // A settled neighbour that would make a run in the falling piece's cell.
  Paint({"...", "..a", "a.a", "..."});
  Press(2, 1);
  EXPECT_EQ(game->GetSelected(), game->GetPieceAtPos({2, 1}));
  EXPECT_FALSE(static_cast<FakePiece&>(*selected).highlighted);
  EXPECT_GT(Settle(false), 0);
  EXPECT_EQ(game->GetMovingPieces(), 0);
  EXPECT_TRUE(game->AreMatchesPending()) << "the resting board asks for its removal pass";
}

// InitGame's description is read as every description is: along its
// "parent" chain.
TEST_F(R3GameTest, InitGameFindsTheCentreAlongTheParentChain) {
  Level(Rectangle(3, 3), kFourGoals);
  ASSERT_EQ(Run(lua.get(), "r3.RegisterBoard(1)\n"
                           "local base = { centerx = 100 }\n"
                           "r3.InitGame{ parent = { parent = base, centery = '50' } }"),
            "");
  // The middle of the pieces (10, 10) lands on the centre.
  EXPECT_FLOAT_EQ(view->offset.x, 90.0f);
  EXPECT_FLOAT_EQ(view->offset.y, 40.0f);
}

TEST_F(R3GameTest, TwoGoalsOfOneTypeDrawItTwiceAsOften) {
  Level(Rectangle(1, 1), "<goal object=\"a\" amount=\"1\"/><goal object=\"b\" amount=\"1\"/>"
                         "<goal object=\"a\" amount=\"1\"/>");
  game->BuildPieceTypes();
  int as = 0;
  for (int i = 0; i < 300; ++i) as += game->PickPieceType() == "a" ? 1 : 0;
  EXPECT_EQ(as, 200);
}

}  // namespace
