/*
 * Defines the message base's virtual destructor, out of line.
 */
#include "core/platform/script/tmessage.h"

TMessage::~TMessage() = default;
