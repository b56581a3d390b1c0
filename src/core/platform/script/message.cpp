/*
 * Defines the virtual destructor out of line; members release themselves.
 */
#include "core/platform/script/message.h"

TMessage::~TMessage() = default;
