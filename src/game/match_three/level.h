#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/platform/log/content_error.h"
#include "core/platform/text/string.h"
#include "core/platform/xml/xml_located_document.h"
#include "game/match_three/board.h"
#include "game/match_three/goal.h"

class TXmlNode;
class VValueManager;
struct lua_State;

// One match-three level, read from a level file (XML): the board it is
// played on, its gravity and mechanic, the tile-back texture, its goals in
// file order, and values that only the scripts use (time, wild frequency,
// minimum pieces, background).
class R3Level {
 public:
  R3Level() = default;
  R3Level(const R3Level&) = delete;
  R3Level& operator=(const R3Level&) = delete;

  // Reads the level file at `name` (an engine path, used unchanged; plain
  // or compressed XML). The board is named from the values
  // "r3.boards_root" and "r3.boards_extension" around the "boardname" text
  // (`values` may be null: both read as ""). The level is what the XML
  // reader builds from the text, damaged or not. False when the level
  // cannot be played: a file that cannot be read or holds no element
  // leaves the defaults; a board file that cannot be read (named with the
  // path values left undeclared) or whose header is malformed leaves the
  // level without a board; a level may also name no board or no goal.
  // The first such fault is reported on standard error and in the log,
  // and kept (GetError); a <boardname> without text is the level's fault,
  // named at its element. A goal that names no piece (no "object") is read as
  // it stands and named at its element, after such a fault. Forms well-formed
  // XML would not allow (bare values, a value beginning with a single quote,
  // which it keeps, Latin-1 text, any end tag closing the innermost element, a
  // repeated attribute, whose first value counts), damage (control bytes, a
  // file cut short, a tag left open), a goal amount, a time or a minimum of
  // pieces below zero, the board's forms read with a warning (an entry that
  // ends its list, the cells before it played) and undeclared values of
  // kGameValues are each reported once as a warning. So is each word or number
  // the reader does not know (a gravity "dwon", a time "abc" or "12abc"), at
  // its element, read as the reader reads it (code 0, the leading number),
  // each named on standard error unless a fault leaves the level unplayable.
  bool LoadFromFile(const TString& name, VValueManager* values);
  // The same from XML text already in memory; `name` is only recorded.
  bool LoadFromText(const TString& name, const TString& xml, VValueManager* values);
  // The fault that made the level unplayable; empty when it reads well.
  const ContentError& GetError() const { return mError; }

  // Level files larger than this are refused unread: a level is a few
  // hundred bytes, and its reader, linear in the text, takes some tens of
  // bytes of memory (and about a microsecond) for each byte of a file of
  // empty elements; only a damaged or hostile file comes near.
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;
  // The values of the value store that the match-three game reads: where
  // boards, pieces, tile backs and locks are found, how fast pieces move
  // and the shortest run. Those not defined when a level is read are named.
  static constexpr std::array<const char*, 8> kGameValues{
      "r3.boards_root",   "r3.boards_extension", "r3.piece_root",  "r3.piece_extension",
      "r3.tileback_root", "r3.lock_path",        "r3.piece_speed", "r3.min_match_size"};

  // The index of the first goal of that piece type, or -1.
  int32_t FindGoal(const TString& object) const;
  // Decrements that goal; answers its index, -1 when there is none.
  int32_t DecrementGoal(const TString& object);
  void ResetGoals();
  // Whether every goal is obtained (true without goals).
  bool AllGoalsObtained() const;

  // The name of the tile-back animation: `root` (the value
  // "r3.tileback_root") followed by the level's tile-back text.
  TString TilebackTextureName(const TString& root) const { return root + mTileback; }

  // The level table of the scripts ("GetLevelData"), pushed onto L.
  void PushTable(lua_State* L) const;

  const TString& GetFilename() const { return mFilename; }
  const TString& GetBoardname() const { return mBoardname; }
  R3Board* GetBoard() { return mBoard.get(); }
  // Gives the level a board read elsewhere (tools, benchmarks).
  void SetBoard(std::unique_ptr<R3Board> board) { mBoard = std::move(board); }
  const R3Board* GetBoard() const { return mBoard.get(); }
  R3Gravity GetGravity() const { return mGravity; }
  R3Mechanic GetMechanic() const { return mMechanic; }
  const TString& GetTileback() const { return mTileback; }
  std::vector<R3Goal>& Goals() { return mGoals; }
  const std::vector<R3Goal>& Goals() const { return mGoals; }
  int32_t GetTime() const { return mTime; }
  float GetWildFrequency() const { return mWildFrequency; }
  int32_t GetMinimumPieces() const { return mMinimumPieces; }
  const TString& GetBackground() const { return mBackground; }
  bool HasMastery() const { return mHasMastery; }

 private:
  // Reads the level from its text, what the reader makes of it.
  bool Read(std::string_view text, VValueManager* values);
  // Notes which of kGameValues `values` lacks (none without a store).
  void NoteMissingValues(VValueManager* values);
  void ReadElement(const TString& element, const TXmlNode& node, VValueManager* values,
                   TXmlPosition at);
  // Reads the board the last "boardname" names, its text and place given.
  void ReadBoard(const TString& text, TXmlPosition at);

  TString mFilename;
  TString mBoardname;
  std::unique_ptr<R3Board> mBoard;
  R3Gravity mGravity = R3Gravity::kDown;
  R3Mechanic mMechanic = R3Mechanic::kNormal;
  TString mTileback;
  std::vector<R3Goal> mGoals;
  int32_t mTime = 0;
  float mWildFrequency = 0.0f;
  int32_t mMinimumPieces = 0;
  TString mBackground;
  bool mHasMastery = false;
  ContentError mError;
  // What went wrong with the board of the last "boardname": without a
  // board, why there is none; with one, the bad entry that cut its list.
  ContentError mBoardFault;
  // Warnings met while the elements are read, reported with the file's.
  std::vector<ContentError> mWarnings;
  // Words and numbers the reader does not know, each named.
  std::vector<ContentError> mUnknownValues;
  // The warnings of the last "boardname"'s board file, reported as that
  // file's own.
  std::vector<ContentError> mBoardWarnings;
  // Goals that name no piece, reported after the fault that leaves the
  // level unplayable, if any.
  std::vector<ContentError> mGoalFaults;
  // Which of kGameValues are not defined.
  std::vector<const char*> mMissingValues;
  // The "boardname" elements met while the elements are read: how many,
  // and the last one's text and place, whose board is read once they are.
  size_t mBoardnames = 0;
  TString mLastBoardname;
  TXmlPosition mLastBoardnameAt;
};
