// Keeps its object across scene loads.
#pragma once

#include "platform/engine/engine.h"

/// As soon as its object is created, marks it to survive scene loads.
class DontDestroyOnLoad : public Behaviour {
public:
    void OnCreated() override { Object().KeepAcrossLoads(); }
};
