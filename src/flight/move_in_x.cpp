/*
 * Hands the object's motion to the tween runner, one independent loop per axis.
 */
#include "flight/move_in_x.h"

void MoveInX::OnStarted() {
    SceneObject& object = Object();
    TweenRunner& tweens = GetEngine().Tweens();
    Vec3 p = object.transform().LocalPosition();
    tweens.MoveLocalX(object, p.x, p.x + MoveToX, MoveTime).SetLoops(-1, looptype).SetEase(easeType);
    p = object.transform().LocalPosition();
    // With the default MoveToY of 0 this tween still runs, from p.y to p.y.
    tweens.MoveLocalY(object, p.y, p.y + MoveToY, MoveTime).SetLoops(-1, looptype).SetEase(easeType);
}
