/*
 * Closes deltaTime * damping of the gap per step: 0.2 at 0.02 s and damping 10.
 */
#include "flight/smooth_follow2.h"

void SmoothFollow2::OnFixedStep() {
    if (!target) return;
    Transform& self = Object().transform();
    Vec3 c = self.Position();
    Vec3 wanted{c.x, target->Position().y + height, distance};
    float t = GetEngine().Time().deltaTime * damping;
    self.SetPosition(Vec3::Lerp(c, wanted, t));
}
