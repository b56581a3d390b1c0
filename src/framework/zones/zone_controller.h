#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "base/math/color_f.h"
#include "base/math/vec2.h"
#include "base/rtti/type_token.h"
#include "core/platform/log/content_error.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/hashed_name_table.h"
#include "framework/core/binding/lua_package.h"

class IZoneDebugCanvas;
class VDrawSpec;
class Zone;
class ZonePoint;
class ZonePointConnection;

// The owner of the game's zones and the Lua package "zone". It keeps the
// zones by the hash of their names, lets scripts declare zone networks
// (MakeZones{ Zone{ name = ..., ZonePoint{...}, ZonePointConnection{...} } }),
// makes zone objects by registered type name, finds zones and points by
// name, answers whether two points are joined, searches shortest paths and
// draws the zones for debugging on top of every frame.
//
// There is one at a time: the core object makes it among its singletons;
// Current() answers it while it lives (null before and after). Without a
// Lua state it publishes nothing but works as usual. Main thread only.
class ZoneController : public ILuaPackage {
 public:
  enum class Kind { kZone, kPoint, kConnection };
  using ZoneFactory = std::shared_ptr<Zone> (*)();
  using PointFactory = std::shared_ptr<ZonePoint> (*)();
  using ConnectionFactory = std::shared_ptr<ZonePointConnection> (*)();
  using Path = std::vector<std::shared_ptr<ZonePointConnection>>;

  // Publishes the package and the declaration globals on `L` (may be null)
  // and registers the five built-in types.
  explicit ZoneController(lua_State* L);
  ~ZoneController() override;
  ZoneController(const ZoneController&) = delete;
  ZoneController& operator=(const ZoneController&) = delete;

  // The living controller, or null.
  static ZoneController* Current();

  // Type registry: each registration also defines the Lua declaration
  // function of the type's name (which yields a deferred declaration).
  void RegisterZoneType(const TString& name, ZoneFactory factory);
  void RegisterPointType(const TString& name, PointFactory factory);
  void RegisterConnectionType(const TString& name, ConnectionFactory factory);
  // New unregistered objects of a type registered for that kind, or empty.
  std::shared_ptr<Zone> CreateZone(const TString& typeName) const;
  std::shared_ptr<ZonePoint> CreatePoint(const TString& typeName) const;
  std::shared_ptr<ZonePointConnection> CreateConnection(const TString& typeName) const;
  // The three built-in connection kinds by name, for zones joining points
  // while no controller lives.
  static std::shared_ptr<ZonePointConnection> CreateBuiltInConnection(const TString& typeName);

  // Zones.
  std::shared_ptr<Zone> FindZoneByName(const TString& name) const;
  // The zone of that name (whatever its type), else a new one of the type.
  std::shared_ptr<Zone> AddZone(const TString& name, const TString& typeName);
  // The named point of the named zone (the zone made as a plain "Zone"
  // when missing); an existing point of the same type is answered as it is.
  std::shared_ptr<ZonePoint> AddZonePoint(const TString& zoneName, const TString& pointName,
                                          const TVec2& position, const TString& typeName);
  void ClearZones();
  std::vector<std::shared_ptr<Zone>> GetZones() const;
  void EnablePoint(const TString& zoneName, const TString& pointName, bool enabled);

  // Points by name: in the named zone; or, while a zone is being declared,
  // in that zone only, else in every zone in hash order (the first wins).
  std::shared_ptr<ZonePoint> FindPoint(const TString& zoneName, const TString& pointName) const;
  std::shared_ptr<ZonePoint> ResolvePoint(const TString& pointName) const;

  // Whether both points lie in one zone and are joined through it over
  // any connections, enabled or not.
  bool PointsAreConnected(const std::shared_ptr<ZonePoint>& a, const std::shared_ptr<ZonePoint>& b);
  // The shortest path from start to target over enabled points (see
  // path/shortest_path.h for its rules), written to `path` in travel order;
  // answers its length, 0 when start is target (the list untouched), the
  // largest float when the points lie in different zones or no path exists.
  float FindPath(const std::shared_ptr<ZonePoint>& start, const std::shared_ptr<ZonePoint>& target,
                 Path& path);
  // Clears the search marks of every zone's points.
  void ResetPathing();

  // Debug drawing: every zone when enabled, moved by the offset; a 2-D
  // block is opened around it when none is open.
  void DrawDebug(const TColorF& tint, IZoneDebugCanvas& canvas);
  // A path as FindPath fills it: its points and connections.
  static void DrawDebugPath(const Path& path, const TColorF& colour, IZoneDebugCanvas& canvas,
                            const VDrawSpec& state);
  void EnableDebug(bool enabled) { mDebugEnabled = enabled; }
  bool IsDebugEnabled() const { return mDebugEnabled; }
  void SetDebugOffset(const TVec2& offset) { mDebugOffset = offset; }

  // Declarations (bound as the Lua globals of the same names with "Lua_"):
  // each takes (type name, description table) from the stack, and where
  // the declaration was written (source name, line) when known.
  int Lua_MakeZone(lua_State* L);
  int Lua_MakeZonePoint(lua_State* L);
  int Lua_MakeZonePointConnection(lua_State* L);

  // Runs a zone file (an engine path). What is wrong with it (it cannot be
  // opened, its Lua fails, a declaration that cannot be kept) is said with
  // the file and line, each fault once on standard error and in the log:
  // the declarations stand apart. The zones and points that could be read are
  // kept. False when the file did not run to its end.
  bool InitializeZones(const TString& file);
  // A fault of the declaration being read, at its file and line. Faults are
  // collected while a zone file or a MakeZones table runs and said when the
  // outermost one ends.
  void ReportDeclarationFault(const TString& reason);
  // A warning of the declaration being read, at its file and line: what
  // is kept as read but cannot be what its author meant. Named on its own,
  // whatever else the file's faults are.
  void ReportDeclarationWarning(const TString& reason);
  // Faults said so far (for tests and diagnostics).
  int GetReportedFaultCount() const { return mReportedFaults; }

  // Collects the faults of a zone file or MakeZones table; nested ones join
  // the outermost, which says them when it ends.
  class FaultScope {
   public:
    explicit FaultScope(ZoneController& controller);
    ~FaultScope();
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

   private:
    ZoneController& mController;
  };
  // Adds a fault of the file or table being read.
  void AddFault(const ContentError& fault);
  // Adds the fault of a Lua error message's first line (ParseLuaError, a
  // message without a place counting for `file`); a running zone file's
  // chunk name stands for that file.
  void AddLuaFault(const TString& error, const TString& file);
  // Runs the declarations at the number keys of the table on top of the
  // stack (each protected: one that fails is said and left out), then
  // those of its "parent" tables.
  static void RunDeclarationTable(lua_State* L, ZoneController& controller);

  // The package's Lua methods (wrap_zone_controller.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  lua_State* GetState() const { return mState; }

 private:
  struct Registration {
    Kind kind;
    base::TypeToken token;
    ZoneFactory zone = nullptr;
    PointFactory point = nullptr;
    ConnectionFactory connection = nullptr;
  };
  class SearchGraph;

  void AddRegistration(const TString& name, const Registration& registration);
  const Registration* FindRegistration(const TString& name, Kind kind) const;
  // The Lua side of construction and destruction (wrap_zone_controller.cpp).
  void PublishGlobals();
  void WithdrawGlobals();
  void DefineLuaConstructor(const TString& typeName, const char* makerName);

  // Where the declaration being read was written.
  struct DeclarationSite {
    TString source;
    int line = 0;
  };
  friend class DeclarationSiteScope;
  // The file a Lua chunk name stands for: a zone file runs under its path,
  // which Lua's messages show as [string "path"].
  TString FileOfChunk(const TString& chunk) const;

  lua_State* mState;
  DeclarationSite mSite;
  std::vector<TString> mRunningFiles;  // the zone files running, innermost last
  int mFaultScopes = 0;
  ContentErrorList mFaults{ContentErrorList::Order::kAsAdded, ContentErrorList::Errors::kEachNamed};
  int mReportedFaults = 0;
  HashedNameTable<std::shared_ptr<Zone>> mZones;
  std::list<std::shared_ptr<Zone>> mDeclarationStack;
  std::map<TString, Registration> mTypeRegistry;
  bool mDebugEnabled = false;
  TVec2 mDebugOffset;
};
