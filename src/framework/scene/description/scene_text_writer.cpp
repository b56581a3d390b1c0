#include "framework/scene/description/scene_text_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text/number_text.h"
#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_table_text.h"

namespace {

// Decimals of fractional numbers when the options name none.
constexpr int kDefaultDecimals = 6;

class Writer {
 public:
  explicit Writer(const SceneTextWriter::Options& options) : mOptions(options) {}

  // The description and its children, each child's text inside its
  // parent's after the parent's keys and tables. Walked without recursion:
  // a description is as deep as the tree it describes.
  void Tree(const VSceneDescription& root) {
    struct Open {
      const VSceneDescription* description;
      int level;
      size_t nextChild;
    };
    std::vector<Open> open;
    Opening(root, 0);
    open.push_back({&root, 0, 0});
    while (!open.empty()) {
      Open& top = open.back();
      const auto& children = top.description->Children();
      if (top.nextChild == children.size()) {
        Close(top.level);
        open.pop_back();
        continue;
      }
      const VSceneDescription& child = *children[top.nextChild++];
      const int level = top.level + 1;
      Opening(child, level);
      open.push_back({&child, level, 0});
    }
  }

  std::string Take() { return std::move(mOut); }
  bool IsTooLong() const { return mTooLong; }

 private:
  // The node's type name, its brace, its keys and its tables.
  void Opening(const VSceneDescription& d, int level) {
    Indent(level);
    // Type names come from registration; anything else saves as a plain node.
    mOut += IsLuaName(d.typeName) ? d.typeName : "SceneNode";
    mOut += '{';
    Newline();
    for (const auto& entry : d.Entries()) Entry(entry, level);
    for (const auto& table : d.DeclarationTables()) Table(*table, level);
  }

  void Entry(const VSceneDescription::Entry& e, int level) {
    if (const auto* numbers = std::get_if<VSceneDescription::Numbers>(&e.value)) {
      Indent(level + 1);
      Key(e.key);
      mOut += mOptions.pretty ? " = {" : "={";
      Newline();
      for (double n : *numbers) Scalar(SceneTextWriter::FormatNumber(n, mOptions.precision), level + 1);
      Close(level + 1);
      return;
    }
    std::string text;
    if (const auto* n = std::get_if<double>(&e.value)) text = SceneTextWriter::FormatNumber(*n, mOptions.precision);
    if (const auto* b = std::get_if<bool>(&e.value)) text = *b ? "true" : "false";
    if (const auto* s = std::get_if<std::string>(&e.value)) text = LuaQuoteString(*s);
    Indent(level + 1);
    Key(e.key);
    mOut += '=';
    mOut += text;
    mOut += ',';
    Newline();
  }

  // A table's text, within what is left of the bound: the whole text keeps
  // within the bound of one table's, as a table held at every node of a
  // tree would otherwise be written whole at each of them.
  void Table(const VLuaTable& table, int level) {
    if (mTooLong) return;
    lua_State* L = table.GetState();
    if (!L || !table.IsTable() || !table.Push(L)) return;
    TString text;
    const size_t room = mOut.size() < kMaxTableTextBytes ? kMaxTableTextBytes - mOut.size() : 0;
    if (!LuaValueToBoundedText(L, TString(), mOptions.pretty, false, level + 1,
                               mOptions.precision < 0 ? kDefaultDecimals : mOptions.precision, room,
                               &text)) {
      mTooLong = true;
    }
    lua_pop(L, 1);
    mOut.append(text.CStr(), text.Length());
  }

  void Scalar(const std::string& text, int level) {
    Indent(level + 1);
    mOut += text;
    mOut += ',';
    Newline();
  }

  void Key(const std::string& key) {
    if (IsLuaName(key)) {
      mOut += key;
    } else {
      mOut += '[';
      mOut += LuaQuoteString(key);
      mOut += ']';
    }
  }

  void Close(int level) {
    Indent(level);
    mOut += '}';
    mOut += level == 0 ? ';' : ',';
    Newline();
  }

  void Indent(int level) {
    if (mOptions.pretty) mOut.append(static_cast<size_t>(level), '\t');
  }
  void Newline() {
    if (mOptions.pretty) mOut += '\n';
  }

  const SceneTextWriter::Options& mOptions;
  std::string mOut;
  bool mTooLong = false;  // the text with a table's would have passed the bound
};

}  // namespace

std::string SceneTextWriter::Write(const VSceneDescription& description, const Options& options) {
  Writer writer(options);
  writer.Tree(description);
  if (writer.IsTooLong()) return std::string();
  return writer.Take();
}

std::string SceneTextWriter::FormatNumber(double value, int precision) {
  const float f = static_cast<float>(value);
  // Non-finite values are written as expressions that evaluate to them.
  if (std::isnan(f)) return "(0/0)";
  if (std::isinf(f)) return f > 0 ? "(1/0)" : "(-1/0)";
  // Whole numbers as their digits (a zero as "0", never "-0"), others to
  // the precision; with a "." whatever the locale, since the text is read
  // back as Lua.
  if (f == std::trunc(f))
    return base::PrintfNumberText(f == 0 ? 0.0 : static_cast<double>(f), 'f', 0);
  return base::PrintfNumberText(static_cast<double>(f), 'f',
                                precision < 0 ? 6 : std::min(precision, 30));
}

