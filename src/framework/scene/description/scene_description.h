#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

class VLuaTable;
struct lua_State;

// A node's saved description: the keys its class writes (only values that
// differ from their defaults), in the order written, and its children as
// nested descriptions. The scene text writer turns it into declaration text.
class VSceneDescription {
 public:
  // A plain array of numbers, such as a colour or a rectangle.
  using Numbers = std::vector<double>;
  using Value = std::variant<double, bool, std::string, Numbers>;

  struct Entry {
    std::string key;
    Value value;
  };

  VSceneDescription() = default;
  VSceneDescription(VSceneDescription&&) = default;
  VSceneDescription& operator=(VSceneDescription&&) = default;
  // Releases the children without recursion: a description is as deep as
  // the tree it describes.
  ~VSceneDescription();

  // The registered type name the node is declared with.
  std::string typeName = "SceneNode";
  // The Lua state in which a node makes the tables it adds with
  // AddDeclarationTable; null where the saver has none (such tables are
  // then left out). Children share their parent's.
  lua_State* tableState = nullptr;

  void SetNumber(const std::string& key, double value) { Set(key, value); }
  void SetBool(const std::string& key, bool value) { Set(key, value); }
  void SetString(const std::string& key, const std::string& value) { Set(key, value); }
  void SetNumbers(const std::string& key, Numbers values) { Set(key, std::move(values)); }
  // Appends an empty child description and answers it.
  VSceneDescription& AddChild();
  // Appends a Lua table written among the node's declarations, after its
  // keys, as the table's own text: a table whose bookkeeping names a
  // declaration function (such as a state block) reads back as that
  // declaration.
  void AddDeclarationTable(std::shared_ptr<VLuaTable> table) { mTables.push_back(std::move(table)); }
  const std::vector<std::shared_ptr<VLuaTable>>& DeclarationTables() const { return mTables; }

  const std::vector<Entry>& Entries() const { return mEntries; }
  const std::vector<std::unique_ptr<VSceneDescription>>& Children() const { return mChildren; }
  const Value* Find(const std::string& key) const;

 private:
  // A key written twice keeps its first place and takes the new value.
  void Set(const std::string& key, Value value);

  std::vector<Entry> mEntries;
  std::vector<std::unique_ptr<VSceneDescription>> mChildren;
  std::vector<std::shared_ptr<VLuaTable>> mTables;
};
