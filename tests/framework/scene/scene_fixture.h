#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/scene/nodes/scene_listener.h"
#include "framework/scene/nodes/v2d_node.h"

// A 2-D node that records every event its own handling sees into a shared log
// as "name:code", and runs an optional action on the drawing event.
class RecordingNode : public V2DNode {
 public:
  RecordingNode(std::string name, std::vector<std::string>& log) : mLog(log) { SetName(name); }

  static std::shared_ptr<RecordingNode> Make(const std::string& name, std::vector<std::string>& log,
                                             float layer = 0.0f) {
    auto node = std::make_shared<RecordingNode>(name, log);
    node->SetLayer(layer);
    return node;
  }

  void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) override {
    (void)parentState;
    if (onlyDraw && !event.IsDrawing()) return;
    mLog.push_back(GetName() + ":" + std::to_string(event.type));
    if (event.IsDrawing() && onDraw) onDraw();
  }

  bool onlyDraw = true;
  std::function<void()> onDraw;

 private:
  std::vector<std::string>& mLog;
};

// A listener that logs what it sees, can mark events handled or ask to be
// detached, and runs an optional action from inside its own call.
class RecordingListener : public VSceneListener {
 public:
  RecordingListener(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}

  bool OnAttach(VSceneNode& node) override {
    (void)node;
    return acceptAttach;
  }
  void OnDetach(VSceneNode& node) override {
    (void)node;
    mLog.push_back(mName + ":detach");
  }
  bool HandleEvent(const VSceneEvent& event, VDrawSpec& parentState,
                   const std::shared_ptr<VSceneNode>& node, bool& handled) override {
    (void)parentState;
    (void)node;
    mLog.push_back(mName + ":" + std::to_string(event.type) + (handled ? "+" : ""));
    if (handleCodes.empty() ? markHandled : std::count(handleCodes.begin(), handleCodes.end(), event.type) > 0)
      handled = true;
    if (during) during();
    return stayAttached;
  }

  bool acceptAttach = true;
  bool markHandled = false;
  std::vector<int32_t> handleCodes;  // when set, only these codes are marked handled
  bool stayAttached = true;
  std::function<void()> during;

 private:
  std::string mName;
  std::vector<std::string>& mLog;
};
