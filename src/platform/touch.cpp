/*
 * Keeps a reference to the engine, which must outlive it.
 */
#include "platform/touch.h"

TouchInput::TouchInput(Engine& engine) : engine_(engine) {}
TouchInput::~TouchInput() = default;
void TouchInput::Dispatch() {}
