#include "platform/widgets.h"

WidgetSystem::WidgetSystem(Engine& engine) : engine_(engine) {}
WidgetSystem::~WidgetSystem() = default;
void WidgetSystem::Dispatch() {}
