#include "dsp/FastMath.h"
#include "dsp/GritCurve.h"
#include "dsp/LoopFilters.h"
#include "dsp/MixAndLimit.h"
#include "dsp/ShaperCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// Each approximation against the C library's double-precision function, swept densely over
// the range its comment promises, edges included: every result must lie within the bound
// its comment states, and the four-lane form must give every input the same bits as one float.

namespace
{
    constexpr float infinity = std::numeric_limits<float>::infinity();

    void addLinear (std::vector<double>& points, double lowest, double highest, int count)
    {
        for (int i = 0; i <= count; ++i)
            points.push_back (lowest + (highest - lowest) * i / count);
    }

    // Magnitudes from lowest to highest in equal ratios, with both signs if asked.
    void addGeometric (std::vector<double>& points, double lowest, double highest, int count, bool bothSigns)
    {
        for (int i = 0; i <= count; ++i)
        {
            const double magnitude = lowest * std::pow (highest / lowest, (double) i / count);
            points.push_back (magnitude);

            if (bothSigns)
                points.push_back (-magnitude);
        }
    }

    // Every float within a few hundred steps of each edge, where a reduction changes branch.
    void addNeighbours (std::vector<double>& points, std::initializer_list<double> edges)
    {
        for (const double edge : edges)
        {
            float below = (float) edge, above = (float) edge;
            points.push_back (edge);

            for (int step = 0; step < 300; ++step)
            {
                points.push_back (below = std::nextafter (below, -infinity));
                points.push_back (above = std::nextafter (above, infinity));
            }
        }
    }

    struct Approximation
    {
        const char* name;
        std::function<float (double)> fast;
        // The same function four inputs at a time, where the path takes it so.
        std::function<Lanes::Float4 (Lanes::Float4)> fastLanes;
        std::function<double (double)> exact;
        std::function<std::vector<double>()> inputs; // the promised range, swept densely, edges included
        double relativeBound, absoluteBound;         // the error allowed: relative times the exact value, plus absolute
        bool inputIsDouble = false;                  // tan takes the filter's double argument; the rest take floats
    };

    void PrintTo (const Approximation& approximation, std::ostream* stream)
    {
        *stream << approximation.name;
    }

    const double pi = 3.141592653589793;

    std::vector<double> sineInputs()
    {
        std::vector<double> points;
        addLinear (points, -2.0 * pi, 2.0 * pi, 2000000);
        addGeometric (points, 1.0e-30, 1.0, 20000, true);
        // Where the quadrant changes, and every zero and peak.
        addNeighbours (points, { 0.0, pi / 4, pi / 2, 3 * pi / 4, pi, 5 * pi / 4, 3 * pi / 2, 7 * pi / 4, 2 * pi,
                                 -pi / 4, -pi / 2, -pi, -3 * pi / 2, -2 * pi });
        points.erase (std::remove_if (points.begin(), points.end(), [] (double x) { return std::abs ((float) x) > (float) (2.0 * pi); }), points.end());
        return points;
    }

    // Every argument a loop filter can compute: pi * cutoff / rate for cutoffs from 20 Hz to the
    // highest allowed at each rate the processor accepts, and the whole promised range besides.
    std::vector<double> tangentInputs()
    {
        std::vector<double> points;
        addLinear (points, 0.0, 1.5, 2000000);
        addGeometric (points, 1.0e-9, 1.5, 20000, false);

        for (const double rate : { 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
        {
            const float highest = LoopFilters::maximumCutoff ((float) rate);

            for (float cutoff = 20.0f; cutoff < highest; cutoff *= 1.0003f)
                points.push_back (pi * (double) cutoff / rate);

            points.push_back (pi * (double) highest / rate);
        }

        addNeighbours (points, { pi / 4, 1.5 });
        points.erase (std::remove_if (points.begin(), points.end(), [] (double x) { return x < 0.0 || x > 1.5; }), points.end());
        return points;
    }

    // Every float whose tanh is not yet exactly +-1, far beyond, and the infinities.
    std::vector<double> hyperbolicTangentInputs()
    {
        std::vector<double> points;
        addLinear (points, -25.0, 25.0, 2000000);
        addGeometric (points, 1.0e-38, 3.0e38, 40000, true);
        addNeighbours (points, { 0.0, 0.34657359, -0.34657359, 9.0109, -9.0109, 20.0, -20.0 });
        points.insert (points.end(), { (double) FLT_MAX, -(double) FLT_MAX, infinity, -infinity });
        return points;
    }

    std::vector<double> hyperbolicTangentNearZeroInputs()
    {
        constexpr double reach = FastMath::tanhSeriesReach;
        std::vector<double> points;
        addLinear (points, -reach, reach, 2000000);
        addGeometric (points, 1.0e-38, reach, 20000, true);
        addNeighbours (points, { 0.0, reach, -reach });
        points.erase (std::remove_if (points.begin(), points.end(), [] (double x) { return std::abs ((float) x) > reach; }), points.end());
        return points;
    }

    std::vector<double> arctangentInputs()
    {
        std::vector<double> points;
        addLinear (points, -50.0, 50.0, 2000000);
        addGeometric (points, 1.0e-38, 3.0e38, 40000, true);
        addNeighbours (points, { 0.0, 0.2679491924311227, 1.0, 3.7320508075688772, -0.2679491924311227, -1.0 });
        points.insert (points.end(), { (double) FLT_MAX, -(double) FLT_MAX, infinity, -infinity });
        return points;
    }

    std::vector<double> logarithmInputs()
    {
        std::vector<double> points;
        addGeometric (points, (double) FLT_MIN, (double) FLT_MAX, 2000000, false);
        addLinear (points, 1.0e-4, 2.0, 1000000);
        addNeighbours (points, { (double) FLT_MIN, 1.0e-4, 0.03, 0.5, 1.0, 1.4142135623730951, 2.0, (double) FLT_MAX });

        // The promise covers the normal floats: none below FLT_MIN, none past FLT_MAX.
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [] (double x) { return x < (double) FLT_MIN || x > (double) FLT_MAX; }),
                      points.end());
        return points;
    }

    // The grit curve's antiderivative takes log (1 + z) from just above -1 (e^-80 - 1) / 2 to the
    // squares of the largest inputs, and tiny z of both signs.
    std::vector<double> logOnePlusInputs()
    {
        std::vector<double> points;
        addLinear (points, -0.999999, 4.0, 2000000);
        addGeometric (points, 1.0e-30, 1.0, 20000, true);
        addGeometric (points, 1.0, 1.0e12, 20000, false);
        addNeighbours (points, { -0.5, 0.0, 0.41421356, 1.0 });

        // The promise starts above -1, where the logarithm is still finite.
        points.erase (std::remove_if (points.begin(), points.end(), [] (double z) { return z < -0.999999; }), points.end());
        return points;
    }

    std::vector<double> expMinusOneInputs()
    {
        std::vector<double> points;
        addLinear (points, -86.0, 0.0, 2000000);
        addGeometric (points, 1.0e-30, 1.0, 20000, false);

        for (auto& point : points)
            point = -std::abs (point);

        addNeighbours (points, { 0.0, -0.34657359, -0.69314718, -80.0 });
        points.erase (std::remove_if (points.begin(), points.end(), [] (double x) { return x > 0.0; }), points.end());
        return points;
    }

    std::vector<double> powerOfTenInputs()
    {
        std::vector<double> points;
        addLinear (points, -37.0, 38.0, 2000000);
        addGeometric (points, 1.0e-30, 1.0, 20000, true);
        addNeighbours (points, { -37.0, -1.0, 0.0, 1.0, 38.0 });
        return points;
    }

    // The tangent the loop filters divide out of its quotient.
    float tangentOf (double x)
    {
        const auto tangent = FastMath::tanQuotient (x);
        return tangent.numerator / tangent.denominator;
    }

    template <typename Function>
    auto inLanes (Function function)
    {
        return [function] (Lanes::Float4 x) { return function (x); };
    }

    std::vector<Approximation> approximations()
    {
        using Lanes::Float4;
        return {
            { "Sine", [] (double x) { return FastMath::sin ((float) x); }, inLanes (FastMath::sin<Float4>),
              [] (double x) { return std::sin (x); }, sineInputs, 0.0, 1.0e-7 },
            { "Tangent", tangentOf, nullptr,
              [] (double x) { return std::tan (x); }, tangentInputs, 3.0e-7, 0.0, true },
            { "HyperbolicTangent", [] (double x) { return FastMath::tanh ((float) x); }, inLanes (FastMath::tanh<Float4>),
              [] (double x) { return std::tanh (x); }, hyperbolicTangentInputs, 2.0e-7, 0.0 },
            { "HyperbolicTangentNearZero", [] (double x) { return FastMath::tanhNearZero ((float) x); }, inLanes (FastMath::tanhNearZero<Float4>),
              [] (double x) { return std::tanh (x); }, hyperbolicTangentNearZeroInputs, 2.0e-7, 0.0 },
            { "Arctangent", [] (double x) { return FastMath::atan ((float) x); }, inLanes (FastMath::atan<Float4>),
              [] (double x) { return std::atan (x); }, arctangentInputs, 3.0e-7, 0.0 },
            { "DecimalLogarithm", [] (double x) { return FastMath::log10 ((float) x); }, inLanes (FastMath::log10<Float4>),
              [] (double x) { return std::log10 (x); }, logarithmInputs, 3.0e-7, 0.0 },
            { "LogarithmOfOnePlus", [] (double x) { return FastMath::logOnePlus ((float) x); }, inLanes (FastMath::logOnePlus<Float4>),
              [] (double x) { return std::log1p (x); }, logOnePlusInputs, 4.0e-7, 0.0 },
            { "ExponentialMinusOne", [] (double x) { return FastMath::expMinusOne ((float) x); }, inLanes (FastMath::expMinusOne<Float4>),
              [] (double x) { return std::expm1 (x); }, expMinusOneInputs, 2.0e-7, 0.0 },
            { "PowerOfTen", [] (double x) { return FastMath::exp10 ((float) x); }, inLanes (FastMath::exp10<Float4>),
              [] (double x) { return std::pow (10.0, x); }, powerOfTenInputs, 1.5e-7, 0.0 },
        };
    }

    bool sameResult (float a, float b)
    {
        return (std::isnan (a) && std::isnan (b)) || Lanes::bitsOf (a) == Lanes::bitsOf (b);
    }

    class FastMathAccuracy : public ::testing::TestWithParam<Approximation>
    {};

    TEST_P (FastMathAccuracy, StaysWithinItsStatedBoundOverItsWholeRange)
    {
        const auto& approximation = GetParam();
        double worstExcess = 0.0, worstInput = 0.0, worstError = 0.0;
        size_t count = 0;

        const auto points = approximation.inputs();

        for (size_t i = 0; i < points.size(); ++i)
        {
            // The float functions see the float the signal path would hand them.
            const double x = approximation.inputIsDouble ? points[i] : (double) (float) points[i];
            const double exact = approximation.exact (x);
            const double got = approximation.fast (x);
            ++count;

            // Each input four at a time with its neighbours in the sweep, in lane i % 4.
            if (approximation.fastLanes)
            {
                const auto lane = (int) (i % Lanes::width);
                Lanes::Float4 four {};

                for (int other = 0; other < Lanes::width; ++other)
                    four[other] = (float) points[std::min (points.size() - 1, i - (size_t) lane + (size_t) other)];

                four[lane] = (float) x;
                ASSERT_TRUE (sameResult (approximation.fastLanes (four)[lane], (float) got)) << approximation.name << " in lane " << lane << " at " << x;
            }

            if (std::isinf (exact))
            {
                ASSERT_EQ (got, exact) << "at " << x;
                continue;
            }

            const double error = std::abs (got - exact);
            const double excess = error / (approximation.relativeBound * std::abs (exact) + approximation.absoluteBound);

            if (! (excess <= worstExcess))
            {
                worstExcess = excess;
                worstInput = x;
                worstError = error;
            }
        }

        RecordProperty ("worst_share_of_bound", std::to_string (worstExcess));
        EXPECT_LE (worstExcess, 1.0) << approximation.name << " off by " << worstError << " at " << worstInput
                                     << " (" << count << " inputs)";
    }

    INSTANTIATE_TEST_SUITE_P (Functions, FastMathAccuracy, ::testing::ValuesIn (approximations()),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    //==============================================================================
    TEST (FastMath, KeepsTheExactValuesThePathDependsOn)
    {
        // Zero stays zero, with its sign, so that silence stays exactly silent.
        for (const float zero : { 0.0f, -0.0f })
        {
            EXPECT_EQ (std::signbit (FastMath::tanh (zero)), std::signbit (zero));
            EXPECT_EQ (std::signbit (FastMath::atan (zero)), std::signbit (zero));
            EXPECT_EQ (FastMath::tanh (zero), 0.0f);
            EXPECT_EQ (FastMath::atan (zero), 0.0f);
        }

        EXPECT_EQ (FastMath::sin (0.0f), 0.0f);
        EXPECT_EQ (FastMath::tanQuotient (0.0).numerator, 0.0f);
        EXPECT_EQ (FastMath::exp10 (0.0f), 1.0f);
        EXPECT_EQ (FastMath::log10 (1.0f), 0.0f);
        EXPECT_EQ (FastMath::tanh (infinity), 1.0f);
        EXPECT_EQ (FastMath::tanh (-infinity), -1.0f);
        EXPECT_FLOAT_EQ (FastMath::atan (infinity), (float) (pi / 2));
        EXPECT_FLOAT_EQ (FastMath::atan (-infinity), (float) (-pi / 2));
    }

    TEST (FastMath, NotANumberStaysNotANumber)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        EXPECT_TRUE (std::isnan (FastMath::tanh (nan)));
        EXPECT_TRUE (std::isnan (FastMath::atan (nan)));
    }

    //==============================================================================
    // Where the exact curves saturate, the stages built on the approximations keep their promises.
    std::vector<float> everyMagnitude()
    {
        std::vector<float> values { 0.0f, FLT_MIN, 1.0f, 9.0f, 9.02f, 20.0f, 1.0e6f, FLT_MAX, infinity };

        for (float v = 1.0e-6f; v < 1.0e6f; v *= 1.001f)
            values.push_back (v);

        return values;
    }

    // The shaper's curve averaged over a step from the same value, from zero or from the other
    // side, and limited.
    TEST (FastMathInThePath, FeedbackShaperStaysStrictlyInsidePointNineEight)
    {
        for (const float loopGain : { 0.5f, 0.99f })
            for (const float magnitude : everyMagnitude())
                for (const float h : { magnitude, -magnitude })
                    for (const float before : { h * loopGain, 0.0f, -h * loopGain })
                        ASSERT_LT (std::abs (ShaperCurve::limitShapedFeedback (ShaperCurve::tanhAveraged (h * loopGain, before))), 0.98f)
                            << h << " at gain " << loopGain << " after " << before;
    }

    TEST (FastMathInThePath, LimiterStaysStrictlyBelowFullScale)
    {
        for (const float magnitude : everyMagnitude())
            for (const float o : { magnitude, -magnitude })
                ASSERT_LT (std::abs (MixAndLimit::softLimit (o)), 1.0f) << o;
    }

    // Grit at full drive (6.5) meets every float the delay line can hold, and the infinities
    // that drive overflows to: the curve stays between -1 and 1.
    TEST (FastMathInThePath, GritCurveStaysBoundedForEveryInput)
    {
        const auto drive = GritCurve::shape (1.0f).drive;

        for (const float magnitude : everyMagnitude())
            for (const float y : { magnitude, -magnitude })
            {
                const float curve = GritCurve::curve (drive * y);
                ASSERT_TRUE (std::isfinite (curve)) << y;
                ASSERT_LE (std::abs (curve), 1.0f) << y;
            }
    }
}
