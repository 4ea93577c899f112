#pragma once

// A parameter's glide to a new value: a straight line over a fixed number of frames, each
// step the same size, landing exactly on the target at the end.
class LinearSmoother
{
public:
    void reset (int rampFrames, float value) noexcept
    {
        stepsToTarget = rampFrames;
        current = target = value;
        countdown = 0;
    }

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        if (stepsToTarget <= 0)
        {
            reset (stepsToTarget, newTarget);
            return;
        }

        target = newTarget;
        countdown = stepsToTarget;
        step = (target - current) / (float) countdown;
    }

    float next() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        current = countdown > 0 ? current + step : target;
        return current;
    }

    bool isGliding() const noexcept { return countdown > 0; }
    float getTarget() const noexcept { return target; }
    float getCurrent() const noexcept { return current; }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int stepsToTarget = 0, countdown = 0;
};
