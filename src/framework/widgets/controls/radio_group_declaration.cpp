/*
 * Passes the one group made in the constructor to every sprite button declared while this object
 * is in charge; nodes of other kinds are ignored.
 */
#include "framework/widgets/controls/radio_group_declaration.h"

#include "framework/widgets/controls/radio_button_group.h"
#include "framework/widgets/controls/sprite_button.h"

VRadioGroupDeclaration::VRadioGroupDeclaration() : mGroup(VRadioButtonGroup::Create()) {}

VRadioGroupDeclaration::~VRadioGroupDeclaration() = default;

void VRadioGroupDeclaration::OnNodeDeclared(const std::shared_ptr<VSceneNode>& node) {
  if (const std::shared_ptr<VSpriteButton> button = VSpriteButton::CastFrom(node))
    button->SetRadioGroup(mGroup);
}
