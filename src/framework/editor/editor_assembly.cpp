#include "framework/editor/editor_assembly.h"

#include "framework/editor/scene_editor.h"

namespace {

// The editor as the core owns it, with its place in the core's chain,
// which it leaves again before it goes.
class SceneEditorSlot {
 public:
  SceneEditorSlot(Hadex& core, EditorServices services)
      : mCore(core),
        mEditor(std::make_unique<VSceneEditor>(core.GetMainState(), std::move(services))) {
    mCore.SetChainMember(HadexChainMember::kSceneEditor, mEditor.get());
  }
  ~SceneEditorSlot() {
    mCore.SetChainMember(HadexChainMember::kSceneEditor, nullptr);
    mEditor.reset();
  }
  SceneEditorSlot(const SceneEditorSlot&) = delete;
  SceneEditorSlot& operator=(const SceneEditorSlot&) = delete;

 private:
  Hadex& mCore;
  std::unique_ptr<VSceneEditor> mEditor;
};

}  // namespace

void AssembleEditor(HadexSingletonMakers& makers, VSceneManager& scenes,
                    std::function<VSceneController*()> controller) {
  VSceneManager* manager = &scenes;
  makers.editor = [manager, controller](Hadex& core) -> std::shared_ptr<void> {
    return std::make_shared<SceneEditorSlot>(core, EditorServices{manager, controller});
  };
}
