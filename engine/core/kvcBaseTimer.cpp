/*
 * Defines the class record of the abstract timer, whose null factory leaves creation to derived
 * classes.
 */
#include "kvcBaseTimer.h"

static const kvcClassInfo* const kvBaseTimerBases[] = {&kvcReference::Class};
kvcClassInfo kvcBaseTimer::Class = {kvClassBaseTimer, 1, kvBaseTimerBases, "BaseTimer", nullptr, nullptr};

kvcClassInfo* kvcBaseTimer::GetClass() const
{
    return &Class;
}
