#pragma once

#include <memory>

#include "framework/scene/controller/declaration_group.h"

class VRadioButtonGroup;

// The radio group a scene declaration opens with BeginRadioGroup(): every
// button declared at that level until EndRadioGroup() joins one new group
// (only radio buttons become members).
class VRadioGroupDeclaration : public IDeclarationGroup {
 public:
  VRadioGroupDeclaration();
  ~VRadioGroupDeclaration() override;

  void OnNodeDeclared(const std::shared_ptr<VSceneNode>& node) override;
  const std::shared_ptr<VRadioButtonGroup>& Group() const { return mGroup; }

 private:
  std::shared_ptr<VRadioButtonGroup> mGroup;
};
