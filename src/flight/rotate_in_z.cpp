/*
 * Starts one endless tween, with clockwise as a negative turn about z.
 */
#include "flight/rotate_in_z.h"

void RotateInZ::OnStarted() {
    float f = rotationType == RotationType::CLOCKWISE ? -1.0f : 1.0f;
    GetEngine()
        .Tweens()
        .RotateBy(Object(), {0, 0, RotateTo * f}, RotationTime)
        .SetLoops(-1, looptype)
        .SetEase(easeType);
}
