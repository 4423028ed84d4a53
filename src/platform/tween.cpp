/*
 * Holds its engine by reference, so the engine must outlive it.
 */
#include "platform/tween.h"

TweenRunner::TweenRunner(Engine& engine) : engine_(engine) {}
TweenRunner::~TweenRunner() = default;
void TweenRunner::Advance(float) {}
