#include "game/match_three/level.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/text/number_text.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xml_located_document.h"
#include "core/platform/xml/xmlnode.h"
#include "framework/core/values/value_manager.h"
#include "game/match_three/value_text.h"

namespace {

TString ReadValue(VValueManager* values, const char* name) {
  return values != nullptr ? values->GetString(name, TString()) : TString();
}

// "a", "a and b", "a, b and c".
TString JoinedNames(const std::vector<const char*>& names) {
  TString joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
    joined += names[i];
  }
  return joined;
}

}  // namespace

void R3Level::NoteMissingValues(VValueManager* values) {
  mMissingValues.clear();
  if (values == nullptr) return;
  for (const char* name : kGameValues)
    if (!values->FindValue(name)) mMissingValues.push_back(name);
}

bool R3Level::LoadFromFile(const TString& name, VValueManager* values) {
  mFilename = name;
  const XmlContent content = ReadXmlContentFile(name, XmlContentRules{.maxBytes = kMaxFileBytes});
  ContentError fault;
  fault.file = name;
  switch (content.fault) {
    case XmlContentFault::kNone: return Read(content.text, values);
    case XmlContentFault::kCannotOpen:
      fault.reason = "the match-three level cannot be read";
      break;
    case XmlContentFault::kTooLarge:
      fault.reason = TString::Format("the match-three level%s is larger than %zu bytes",
                                     content.compressed ? "'s compressed text" : "", kMaxFileBytes);
      break;
    case XmlContentFault::kDamagedBlock:
      fault.reason = TString::Format("the match-three level's compressed block is damaged: %s",
                                     content.damage.c_str());
      break;
  }
  ReportContentError(fault);
  mError = fault;
  return false;
}

bool R3Level::LoadFromText(const TString& name, const TString& xml, VValueManager* values) {
  mFilename = name;
  return Read(std::string_view(xml.CStr(), xml.Length()), values);
}

bool R3Level::Read(std::string_view text, VValueManager* values) {
  TXmlLocatedDocument document;
  document.LoadText(text.data(), text.size());
  ContentError fault;
  fault.file = mFilename;
  // The level is what the reader makes of the text, damaged or not: forms
  // the reader takes as their authors meant them (a bare value, Latin-1
  // text, a mismatched end tag, ...) and damage (a control byte, a tag
  // left open by a missing "/", a file cut short) are each named once as a
  // warning with its place, and every element the reader finds is read.
  ContentErrorList report;
  if (document.Unread()) {
    // A text that is itself a compressed document that does not inflate
    // gives nothing to read: that alone is the fault.
    const TXmlFault& why = *document.Damage();
    fault = ContentError{mFilename, why.at.line, why.at.column, why.reason};
    report.Add(fault);
    mError = fault;
    return false;
  }
  document.AddFaultsTo(report, mFilename);
  NoteMissingValues(values);
  // The first element is the root, whatever its name; declarations and
  // comments before it are passed over.
  const TXmlNode* root = document.Root();
  if (root == nullptr) {
    fault.reason = "the match-three level holds no element";
  } else {
    mBoardnames = 0;
    for (size_t i = 0; i < root->GetChildCount(); ++i) {
      const TXmlNode* element = root->GetChild(i);
      if (element != nullptr)
        ReadElement(element->GetName(), *element, values, document.PositionOf(element));
    }
    // Each <boardname> names the board in place of the one before: the
    // board of the last is read, once, however many the level holds (a
    // board read again for each would hold the game for as long as the
    // file has them).
    if (mBoardnames > 0) {
      mBoardname = ReadValue(values, "r3.boards_root") + mLastBoardname +
                   ReadValue(values, "r3.boards_extension");
      ReadBoard(mLastBoardname, mLastBoardnameAt);
      if (mBoardnames > 1)
        mWarnings.push_back(ContentError{
            mFilename, mLastBoardnameAt.line, mLastBoardnameAt.column,
            TString::Format("the match-three level names its board %zu times; the last, here, "
                            "is the one played",
                            mBoardnames),
            ContentSeverity::kWarning});
    }
    // The board is a file of its own: its first fault is named whatever
    // the level's own faults are, the others go to the log. A fault that
    // leaves no board is also the level's (named here first, it is not
    // named again there).
    ContentErrorList boardReport;
    if (mBoardFault.IsSet() && mBoardFault.file == mBoardname) boardReport.AddNamed(mBoardFault);
    for (ContentError& warning : mBoardWarnings) boardReport.Add(std::move(warning));
    mBoardWarnings.clear();
    boardReport.Report();
    for (ContentError& warning : mWarnings) report.Add(std::move(warning));
    mWarnings.clear();
    // Each value the reader does not know is named: one mended shows the
    // next.
    for (ContentError& warning : mUnknownValues) report.AddNamed(std::move(warning));
    mUnknownValues.clear();
    // The first fault that leaves nothing to play alone is named: an
    // element that cannot be taken, a board that cannot be read or whose
    // header leaves no cell, or a level that names no board or no goal
    // (the pieces' kinds). An entry that
    // ends the board's list leaves the cells before it, which are played:
    // that is a warning.
    if (mError.IsSet()) {
      fault = mError;
    } else if (mBoardFault.IsSet() && mBoardFault.severity == ContentSeverity::kError) {
      fault = mBoardFault;
    } else if (mBoardname.IsEmpty()) {
      fault.reason = "the match-three level names no board (no <boardname> element)";
    } else if (mGoals.empty()) {
      fault.reason = "the match-three level names no goal, so its pieces would have no kind";
    }
  }
  // A level that damage may have left without its root, board or goals
  // says where: the fault alone would not tell the author where to look.
  // So does one whose elements were lost to an end tag of another name
  // that ended the level early (the markup of a commented-out element: the
  // comment ends at its first ">"), named at that end tag.
  const bool levelFault = fault.IsSet() && !mError.IsSet() && fault.file == mFilename;
  const std::optional<TXmlFault> ended =
      root != nullptr ? document.EndedEarly(root, "element", "not read", "the level's elements")
                      : std::nullopt;
  if (ended && levelFault) {
    fault.line = ended->at.line;
    fault.column = ended->at.column;
    fault.reason += ": " + ended->reason;
  } else if (ended) {
    report.Add({mFilename, ended->at.line, ended->at.column, ended->reason});
  } else if (const auto& damage = document.Damage(); damage && levelFault) {
    fault.reason += TString::Format(" (the file is damaged at line %d, column %d: %s)",
                                    damage->at.line, damage->at.column, damage->reason.CStr());
  }
  // The other values the game reads, named once for the level.
  if (!mMissingValues.empty())
    report.Add({mFilename, 0, 0,
                TString::Format("the match-three game's value%s %s %s not defined: %s",
                                mMissingValues.size() > 1 ? "s" : "",
                                JoinedNames(mMissingValues).CStr(),
                                mMissingValues.size() > 1 ? "are" : "is",
                                mMissingValues.size() > 1 ? "they read as \"\" or 0"
                                                          : "it reads as \"\" or 0"),
                ContentSeverity::kWarning});
  // A goal without a piece is the file's fault when nothing worse is: the
  // level plays, with pieces nobody sees.
  const auto addGoalFaults = [&] {
    for (ContentError& goalFault : mGoalFaults) report.Add(std::move(goalFault));
    mGoalFaults.clear();
  };
  if (!fault.IsSet()) {
    addGoalFaults();
    return true;
  }
  report.Add(fault);
  addGoalFaults();
  mError = fault;
  return false;
}

void R3Level::ReadElement(const TString& element, const TXmlNode& node, VValueManager* values,
                          TXmlPosition at) {
  const TString text = node.GetText();
  // A count or time below zero is read as it is: time and the minimum of
  // pieces only go to the scripts, and a goal amount below zero is reached
  // before play, as one of 0 is. Each is likely a slip of the author's, so
  // it is said as a warning at its element.
  const auto warnNegative = [&](int32_t value, const TString& what, const TString& effect) {
    if (value < 0)
      mWarnings.push_back(ContentError{
          mFilename, at.line, at.column,
          TString::Format("the match-three level's %s is negative (%d); %s", what.CStr(),
                          static_cast<int>(value), effect.CStr()),
          ContentSeverity::kWarning});
  };
  // Time and the minimum of pieces go to the scripts as their 32 bits read
  // unsigned: -1 is the largest number, a level without a limit.
  const auto scriptsGet = [](int32_t value) {
    return TString::Format("the scripts get it as %u", static_cast<uint32_t>(value));
  };
  // A word or number the reader does not know is read as it reads any text
  // (code 0 for a word, the leading number for a number: "12abc" reads as
  // 12, "abc" as 0) and named at its element, with what it was read as. A
  // value of nothing but blanks is one left unset, which reads as the
  // default without a word.
  const auto unknown = [&](const TString& what, const TString& value, const char* kind,
                           const TString& readAs) {
    const std::string_view written(value.CStr(), value.Length());
    if (written.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return;
    mUnknownValues.push_back(ContentError{
        mFilename, at.line, at.column,
        TString::Format("the match-three level's %s, %s, is not %s; it is read as %s", what.CStr(),
                        QuotedForMessage(written).CStr(), kind, readAs.CStr()),
        ContentSeverity::kWarning});
  };
  const auto integer = [&](const TString& what, const TString& value) {
    const int32_t read = value.ToInt();
    if (!IsPlainInteger(std::string_view(value.CStr(), value.Length())))
      unknown(what, value, "an integer", TString::Format("%d", static_cast<int>(read)));
    return read;
  };
  if (element == "boardname") {
    ++mBoardnames;
    mLastBoardname = text;
    mLastBoardnameAt = at;
  } else if (element == "gravity") {
    mGravity = R3Board::ParseGravity(text);
    if (!R3Board::IsGravityWord(text))
      unknown("<gravity>", text, "a gravity (down, up, right, left, or 0 to 3)", "down (0)");
  } else if (element == "mechanic") {
    mMechanic = R3Board::ParseMechanic(text);
    if (!R3Board::IsMechanicWord(text))
      unknown("<mechanic>", text, "a mechanic (normal, diagonal, swap, flood, or 0 to 3)",
              "normal (0)");
  } else if (element == "tileback") {
    mTileback = text;
  } else if (element == "goal") {
    R3Goal goal;
    goal.object = node.GetAttribute("object");
    // The goal's object is the kind of its pieces and names their image: a
    // goal without one deals pieces of no kind, drawn with no image. It is
    // read as it stands and named at its element.
    if (goal.object.IsEmpty())
      mGoalFaults.push_back(ContentError{
          mFilename, at.line, at.column,
          "the match-three level's <goal> names no piece (its \"object\" attribute is missing "
          "or empty): its pieces are dealt with no kind and no image"});
    const TString which = "<goal object=\"" + goal.object + "\">";
    goal.amount = goal.remaining = integer("amount of " + which, node.GetAttribute("amount"));
    warnNegative(goal.amount, "amount of " + which, "the goal counts as reached from the start");
    const int32_t mastery = integer("mastery of " + which, node.GetAttribute("mastery"));
    if (mastery > 0) {
      goal.mastery = mastery;
      mHasMastery = true;
    }
    mGoals.push_back(goal);
  } else if (element == "time") {
    mTime = integer("<time>", text);
    warnNegative(mTime, "<time>", scriptsGet(mTime));
  } else if (element == "wild_frequency") {
    const float frequency = text.ToFloat();
    mWildFrequency = frequency > 0.0f ? std::min(frequency, 1.0f) : 0.0f;
    if (!IsPlainNumber(std::string_view(text.CStr(), text.Length())))
      unknown("<wild_frequency>", text, "a number",
              base::PrintfNumberText(mWildFrequency, 'g', 6).c_str());
  } else if (element == "min_pieces") {
    mMinimumPieces = integer("<min_pieces>", text);
    warnNegative(mMinimumPieces, "<min_pieces>", scriptsGet(mMinimumPieces));
  } else if (element == "background") {
    mBackground = text;
  }
}

void R3Level::ReadBoard(const TString& text, TXmlPosition at) {
  // A board whose header cannot be read leaves the level without one; a
  // bad entry ends the board's list, the cells before it kept. Either is
  // the board's fault.
  auto board = std::make_unique<R3Board>();
  mBoardFault = ContentError();
  mBoardWarnings.clear();
  mBoard = board->ReadFile(mBoardname, mBoardFault, &mBoardWarnings) ? std::move(board) : nullptr;
  // An element without text (a CDATA section, which the reader takes for
  // an element, leaves it so) names no board of its own: the fault is the
  // level's, named at the element, not that of the path made from nothing.
  if (!mBoard && text.IsEmpty())
    mBoardFault = ContentError{
        mFilename, at.line, at.column,
        TString::Format("the match-three level's <boardname> holds no text, so it names no "
                        "board (the path made of it, \"%s\", cannot be read)",
                        mBoardname.CStr())};
  // A board looked for under a path the game's values did not make is
  // named with them: the author learns what to declare.
  std::vector<const char*> pathValues;
  for (const char* name : mMissingValues)
    if (TString(name).Find("r3.boards_") == 0) pathValues.push_back(name);
  if (!mBoard && !pathValues.empty())
    mBoardFault.reason +=
        TString::Format(" (the value%s %s, which make%s its path, %s not defined)",
                        pathValues.size() > 1 ? "s" : "", JoinedNames(pathValues).CStr(),
                        pathValues.size() > 1 ? "" : "s", pathValues.size() > 1 ? "are" : "is");
}

int32_t R3Level::FindGoal(const TString& object) const {
  for (size_t i = 0; i < mGoals.size(); ++i)
    if (mGoals[i].object == object) return static_cast<int32_t>(i);
  return -1;
}

int32_t R3Level::DecrementGoal(const TString& object) {
  const int32_t index = FindGoal(object);
  if (index >= 0) mGoals[static_cast<size_t>(index)].Decrement();
  return index;
}

void R3Level::ResetGoals() {
  for (R3Goal& goal : mGoals) goal.Reset();
}

bool R3Level::AllGoalsObtained() const {
  return std::all_of(mGoals.begin(), mGoals.end(),
                     [](const R3Goal& goal) { return goal.IsObtained(); });
}
