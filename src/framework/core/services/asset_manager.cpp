#include "framework/core/services/asset_manager.h"

#include <cerrno>
#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/whole_file.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/xml/xml_located_document.h"
#include "core/platform/xml/xmlnode.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/core_scripts.h"

namespace {

constexpr char kSeparator = '|';

// The convenience globals (scripts/asset_loading.lua): each returns a
// function that does the call later, so scripts can put loading steps into a
// command list.
constexpr const char* kConvenienceGlobals[] = {"BeginAssetLoad", "EndAssetLoad", "LoadAssetFile"};
// For the script reference.
constexpr VLuaDoc kConvenienceDocs[] = {
    {"BeginAssetLoad", "(group: string, [clear: boolean]) -> step: function",
     "A step that calls asset.BeginLoad(group, clear) when it runs."},
    {"EndAssetLoad", "() -> step: function", "A step that calls asset.EndLoad() when it runs."},
    {"LoadAssetFile", "(file: string) -> step: function",
     "A step that calls asset.LoadFile(file) when it runs."},
};

// The directory with a "/" at its end (an empty one stays empty).
TString AsDirectory(const TString& dir) {
  if (dir.IsEmpty() || dir.CharAt(dir.Length() - 1) == '/') return dir;
  return dir + "/";
}

}  // namespace

VAssetManager::VAssetManager(lua_State* mainState, IAssetLoaders& loaders)
    : ILuaPackage(mainState, "asset"),
      mMainState(mainState),
      mLoaders(&loaders),
      mRoot(VAssetGroup::Create(TString(), kSeparator, TString())) {
  Register(mMainState, TString());
}

VAssetManager::~VAssetManager() {
  Unregister(mMainState, TString());
  mOpenGroups.clear();
  mHeldGroup.reset();
}

void VAssetManager::Register(lua_State* L, const TString& name) {
  ILuaPackage::Register(L, name);
  if (!L) return;
  LuaRunEngineText(L, FrameworkCoreScript("scripts/asset_loading.lua"));
  DocumentGlobals(L, "", kConvenienceDocs);
}

void VAssetManager::Unregister(lua_State* L, const TString& name) {
  ILuaPackage::Unregister(L, name);
  for (const char* global : kConvenienceGlobals) UnregisterGlobal(L, global);
}

bool VAssetManager::OnMessage(const TPlatformEvent& event) { return (void)event, false; }

void VAssetManager::AddToOpenGroup(const TString& key, const std::shared_ptr<TAsset>& asset) {
  if (!mOpenGroups.empty() && mOpenGroups.front()) mOpenGroups.front()->AddItem(key, asset);
}

void VAssetManager::RecordSource(const std::shared_ptr<TAsset>& texture, const TextureSource& source) {
  // Only a texture this call made: one that was alive keeps its record.
  if (texture.use_count() == 1) mTextureSources.Store(mLoaders->TextureSourceName(*texture), source);
}

std::shared_ptr<TAsset> VAssetManager::LoadTexture(const TString& image, const TString& mask, uint32_t flags) {
  if (image.IsEmpty()) return nullptr;
  std::shared_ptr<TAsset> texture = mLoaders->LoadTexture(image, mask, flags);
  if (!texture) return texture;
  RecordSource(texture, TextureSource{image, mask, TString()});
  AddToOpenGroup(image, texture);
  return texture;
}

std::shared_ptr<TAsset> VAssetManager::LoadAnimatedTexture(const TString& anim, const TString& image,
                                                           const TString& mask) {
  if (anim.IsEmpty()) return nullptr;
  std::shared_ptr<TAsset> texture = mLoaders->LoadAnimatedTexture(anim, image, mask);
  if (!texture) return texture;
  RecordSource(texture, TextureSource{image, mask, anim});
  AddToOpenGroup(mLoaders->AnimatedTextureKey(anim, image, mask), texture);
  return texture;
}

std::shared_ptr<TAsset> VAssetManager::LoadSound(const TString& file, bool memory, int32_t group) {
  if (file.IsEmpty()) return nullptr;
  std::shared_ptr<TAsset> sound = mLoaders->LoadSound(file, memory, group);
  AddToOpenGroup(file, sound);
  return sound;
}

std::shared_ptr<TAsset> VAssetManager::LoadModel(const TString& name) {
  if (name.IsEmpty()) return nullptr;
  std::shared_ptr<TAsset> model = mLoaders->LoadModel(name);
  AddToOpenGroup(name, model);
  return model;
}

std::shared_ptr<TAsset> VAssetManager::LoadScript(const TString& file, const TString& path,
                                                  int* statusOut) {
  if (statusOut) *statusOut = 0;
  if (file.IsEmpty()) return nullptr;
  std::shared_ptr<TAsset> script = mLoaders->LoadScript(file, path, statusOut);
  if (script) AddToOpenGroup(file, script);
  return script;
}

bool VAssetManager::LoadFromTable(const std::shared_ptr<VLuaTable>& table, std::shared_ptr<TAsset>& out) {
  if (!table) return false;
  const TString dir = AsDirectory(table->GetString("dir", TString()));
  const auto field = [&](const char* key) {
    return table->HasField(key) ? dir + table->GetString(key, TString()) : TString();
  };
  if (table->HasField("anim")) {
    out = LoadAnimatedTexture(field("anim"), field("image"), field("mask"));
    return true;
  }
  if (table->HasField("image")) {
    out = LoadTexture(field("image"), field("mask"), 0);
    return true;
  }
  return false;
}

TextureSource VAssetManager::GetTextureSource(const std::shared_ptr<TAsset>& texture) const {
  if (!texture) return {};
  return mTextureSources.Find(mLoaders->TextureSourceName(*texture));
}

TString VAssetManager::BeginLoad(const TString& name, bool clear) {
  std::shared_ptr<VAssetGroup> replaced;
  if (name.IsEmpty() && !mOpenGroups.empty()) {
    // Opening "nothing" inside a group reopens that group, so that the
    // matching EndLoad closes this load and not the enclosing one.
    mOpenGroups.push_front(mOpenGroups.front());
  } else if (name.IsEmpty()) {
    if (clear) {
      replaced = mRoot;
      mRoot = VAssetGroup::Create(TString(), kSeparator, TString());
    }
    mOpenGroups.push_front(mRoot);
  } else {
    const std::shared_ptr<VAssetGroup> parent = mOpenGroups.empty() ? mRoot : mOpenGroups.front();
    if (parent && clear) {
      replaced = parent->GetGroup(name);
      parent->RemoveGroup(name);
    }
    mOpenGroups.push_front(parent ? parent->GetGroup(name) : nullptr);
  }
  if (!mHeldGroup) mHeldGroup = replaced;
  if (mGroupPath.IsEmpty() && !name.IsEmpty()) mGroupPath = TString("|") + name;
  return mGroupPath;
}

void VAssetManager::EndLoad() {
  if (mOpenGroups.empty()) return;
  mOpenGroups.pop_front();
  if (mOpenGroups.empty()) mHeldGroup.reset();
  const int bar = mGroupPath.FindChar(kSeparator, TString::kBackward);
  mGroupPath = bar <= 0 ? TString() : mGroupPath.Substr(0, static_cast<unsigned>(bar));
}

void VAssetManager::ReleaseAssets(const TString& path) {
  mRoot->RemoveGroup(path);
  mTextureSources.Clear();
}

TString VAssetManager::WithDirectory(const TString& file) const {
  return file.IsEmpty() ? file : mDefaultDirectory + file;
}

void VAssetManager::LoadFile(const TString& file) {
  mDefaultDirectory = TString();
  if (GameFileSize(file) > static_cast<long long>(kMaxListFileBytes)) {
    ReportFileTooLarge(file, "asset list", kMaxListFileBytes);
    return;
  }
  TXmlLocatedDocument located;
  if (!located.LoadFile(file.CStr(), kMaxListFileBytes)) {
    // A missing list loads nothing, as it always did; a folder in its place
    // is no list its author could mean.
    if (WhyNotFound(file) == EISDIR)
      ReportContentError(file, 0, 0, "the asset list is a folder, not a file, and is not read");
    return;
  }
  // A damaged list is named once, with its place; what the reader made of
  // it is loaded all the same.
  ContentErrorList report;
  located.AddFaultsTo(report, file);
  // What the reading yields: assets loaded, assets with no group to go to,
  // and groups cleared (a list may be made only to empty a group).
  size_t loaded = 0, outside = 0, cleared = 0, groups = 0, unknown = 0;
  // Groups nest to any depth the reader gives (it names nesting past its
  // own bound): the walk keeps its own stack of the open group elements,
  // each with the index of its next child, instead of recursing.
  struct OpenElement {
    const TXmlNode* node;
    size_t next;
  };
  std::vector<OpenElement> open{{&located.Document(), 0}};
  while (!open.empty()) {
    OpenElement& top = open.back();
    if (top.next == top.node->GetChildCount()) {
      // The end of a group element (the document itself opened none).
      open.pop_back();
      if (!open.empty()) {
        mDefaultDirectory = TString();
        EndLoad();
      }
      continue;
    }
    const TXmlNode* element = top.node->GetChild(top.next++);
    if (element == nullptr) continue;
    if (IsGroupElement(element->GetName())) {
      const bool named = element->GetName() == "assetgroup";
      const bool clear = element->GetAttribute("clear") == "true";
      cleared += clear ? 1 : 0;
      ++groups;
      BeginLoad(named ? element->GetAttribute("name") : TString(), clear);
      open.push_back({element, 0});
    } else {
      switch (LoadAssetElement(element->GetName(), *element)) {
        case ListElement::kLoaded: ++loaded; break;
        case ListElement::kOutsideGroup: ++outside; break;
        case ListElement::kOther: break;
        case ListElement::kUnknown: ++unknown; break;
      }
    }
  }
  // A list that yields nothing at all cannot be what its author meant; a
  // damaged one is named for its damage, at its place. Groups that hold
  // nothing the list does not know are placeholders (a level's group before
  // its assets are listed): that list is as meant.
  if (loaded > 0 || cleared > 0 || located.Unread() || located.Damage()) return;
  if (groups > 0 && outside == 0 && unknown == 0) return;
  if (located.Document().GetChildCount() == 0 && located.Document().GetText().IsEmpty()) {
    report.Add({file, 0, 0, "the asset list is empty: it names no asset"});
  } else if (outside > 0) {
    report.Add({file, 0, 0,
                TString::Format("the asset list's %zu asset%s stand%s outside any <assets> or "
                                "<assetgroup> element while no group is open: none is loaded",
                                outside, outside == 1 ? "" : "s", outside == 1 ? "s" : "")});
  } else {
    report.Add({file, 0, 0, "the asset list names no asset: it is damaged or not an asset list"});
  }
}

bool VAssetManager::IsGroupElement(const TString& name) {
  return name == "assets" || name == "assetgroup";
}

VAssetManager::ListElement VAssetManager::LoadAssetElement(const TString& name,
                                                           const TXmlNode& node) {
  TString kind = name;
  kind.MakeLower();
  const bool asset =
      kind == "sound" || kind == "texture" || kind == "animatedtexture" || kind == "script";
  if (!asset && kind != "defaultdirectory")
    return TXmlLocatedDocument::IsElement(&node) ? ListElement::kUnknown : ListElement::kOther;
  // Outside every group an asset has nowhere to go; its children, if any,
  // are not read either.
  if (mOpenGroups.empty()) return asset ? ListElement::kOutsideGroup : ListElement::kOther;
  if (kind == "sound") {
    LoadSound(WithDirectory(node.GetAttribute("file")), !(node.GetAttribute("memory") == "false"),
              node.GetAttribute("type").ToInt());
  } else if (kind == "texture") {
    LoadTexture(WithDirectory(node.GetAttribute("image")), WithDirectory(node.GetAttribute("mask")),
                static_cast<uint32_t>(node.GetAttribute("flags").ToInt()));
  } else if (kind == "animatedtexture") {
    LoadAnimatedTexture(WithDirectory(node.GetAttribute("anim")), WithDirectory(node.GetAttribute("image")),
                        WithDirectory(node.GetAttribute("mask")));
  } else if (kind == "script") {
    LoadScript(WithDirectory(node.GetAttribute("file")), node.GetAttribute("path"));
  } else if (kind == "defaultdirectory") {
    const TString dir = node.GetAttribute("dir");
    mDefaultDirectory = dir.IsEmpty() ? TString("/") : AsDirectory(dir);
  }
  return asset ? ListElement::kLoaded : ListElement::kOther;
}

void VAssetManager::Dump() const {
  // Nothing records texture statistics, so the report holds its headers.
  Log("%s", ("TEXTURES CACHED\n" + std::string(57, '-') + "\nVRAM TEXTURE SIZES\n" + std::string(56, '-') + "\n").c_str());
}
