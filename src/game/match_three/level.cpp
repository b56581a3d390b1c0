#include "game/match_three/level.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "core/platform/xml/xml_check.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xmlnode.h"
#include "framework/core/values/value_manager.h"

namespace {

TString ReadValue(VValueManager* values, const char* name) {
  return values != nullptr ? values->GetString(name, TString()) : TString();
}

void LoadDocument(const TXmlNode& document,
                  const std::function<void(const TString&, const TXmlNode&)>& read) {
  // The first child element is the root, whatever its name; the reader
  // keeps declarations and comments as children too, which are passed over.
  const TXmlNode* root = nullptr;
  for (size_t i = 0; i < document.GetChildCount() && root == nullptr; ++i) {
    const TXmlNode* child = document.GetChild(i);
    const char first = child != nullptr ? child->GetName().CharAt(0) : '?';
    if (first != '?' && first != '!') root = child;
  }
  if (root == nullptr) return;
  for (size_t i = 0; i < root->GetChildCount(); ++i) {
    const TXmlNode* element = root->GetChild(i);
    if (element != nullptr) read(element->GetName(), *element);
  }
}

}  // namespace

bool R3Level::LoadFromFile(const TString& name, VValueManager* values) {
  mFilename = name;
  const XmlContent content =
      ReadXmlContentFile(name, XmlContentRules{XmlRules::kStrict, kMaxFileBytes});
  ContentError fault;
  fault.file = name;
  switch (content.fault) {
    case XmlContentFault::kNone:
      return Read(content.text, content.error, values);
    case XmlContentFault::kCannotOpen:
      fault.reason = "the match-three level cannot be read";
      break;
    case XmlContentFault::kTooLarge:
      fault.reason =
          TString::Format("the match-three level is larger than %zu bytes", kMaxFileBytes);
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
  const std::string_view text(xml.CStr(), xml.Length());
  return Read(text, FindXmlError(text, XmlRules::kStrict), values);
}

bool R3Level::Read(std::string_view text, const std::optional<XmlError>& error,
                   VValueManager* values) {
  ContentError fault;
  fault.file = mFilename;
  // A damaged file is refused whole: the level keeps its defaults rather
  // than whatever part of the file the reader could make sense of.
  if (error) {
    fault.reason =
        TString("the match-three level is not well-formed XML: ") + error->reason.c_str();
    // Counted from the file's first byte, so a byte-order mark takes a
    // column here (the check's own place leaves it out).
    fault.SetPlace(text, error->offset);
    ReportContentError(fault);
    mError = fault;
    return false;
  }
  TXmlNode document;
  document.LoadString(text.data(), text.size());
  LoadDocument(document, [&](const TString& element, const TXmlNode& node) {
    ReadElement(element, node, values);
  });
  // The first fault alone is named: a board that cannot be read, or a
  // level that names no board or no goal (the pieces' kinds).
  if (mError.IsSet()) {
    fault = mError;
  } else if (mBoardname.IsEmpty()) {
    fault.reason = "the match-three level names no board (no <boardname> element)";
  } else if (mGoals.empty()) {
    fault.reason = "the match-three level names no goal, so its pieces would have no kind";
  }
  if (!fault.IsSet()) return true;
  ReportContentError(fault);
  mError = fault;
  return false;
}

void R3Level::ReadElement(const TString& element, const TXmlNode& node, VValueManager* values) {
  const TString text = node.GetText();
  // Counts and times below zero make no level (a goal of -10 rubies would
  // open a board that is won before it is played): the first one is the
  // level's fault, as a damaged file is.
  const auto refuseNegative = [&](int32_t value, const TString& what) {
    if (value < 0 && !mError.IsSet())
      mError = ContentError{mFilename, 0, 0,
                            TString::Format("the match-three level's %s is negative (%d)",
                                            what.CStr(), static_cast<int>(value))};
  };
  if (element == "boardname") {
    mBoardname =
        ReadValue(values, "r3.boards_root") + text + ReadValue(values, "r3.boards_extension");
    // A board that cannot be read leaves the level without one rather than
    // with a half-read grid.
    auto board = std::make_unique<R3Board>();
    ContentError fault;
    mBoard = board->ReadFile(mBoardname, fault) ? std::move(board) : nullptr;
    if (!mBoard && !mError.IsSet()) mError = fault;
  } else if (element == "gravity") {
    mGravity = R3Board::ParseGravity(text);
  } else if (element == "mechanic") {
    mMechanic = R3Board::ParseMechanic(text);
  } else if (element == "tileback") {
    mTileback = text;
  } else if (element == "goal") {
    R3Goal goal;
    goal.object = node.GetAttribute("object");
    goal.amount = goal.remaining = node.GetAttribute("amount").ToInt();
    refuseNegative(goal.amount, "amount of <goal object=\"" + goal.object + "\">");
    const int32_t mastery = node.GetAttribute("mastery").ToInt();
    if (mastery > 0) {
      goal.mastery = mastery;
      mHasMastery = true;
    }
    mGoals.push_back(goal);
  } else if (element == "time") {
    mTime = text.ToInt();
    refuseNegative(mTime, "<time>");
  } else if (element == "wild_frequency") {
    const float frequency = text.ToFloat();
    mWildFrequency = frequency > 0.0f ? std::min(frequency, 1.0f) : 0.0f;
  } else if (element == "min_pieces") {
    mMinimumPieces = text.ToInt();
    refuseNegative(mMinimumPieces, "<min_pieces>");
  } else if (element == "background") {
    mBackground = text;
  }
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
