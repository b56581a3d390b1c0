#include "core/platform/script/tmessage.h"

TMessage::TypeToken TMessage::TypeId() { return TokenOf(&TMessage::TypeId); }

TMessage::~TMessage() = default;

const char* TMessage::GetClassName() const { return "TMessage"; }

bool TMessage::IsKindOf(TypeToken token) const { return token == TMessage::TypeId(); }
