// The automation pass of one block: every curve sets its parameter to its value
// at the playhead. 100 curves of 10 points each drive the compiled Gain and Pan
// plug-ins of one track; "per_parameter" is the time of one curve's step.
#include "SynthesisSupport.h"

namespace
{
void automationPass (benchmark::State& state)
{
    BenchSetup setup;
    auto* graph = setup.player->getTrackGraphs()[0];
    if (graph == nullptr || graph->getTrack().getNodes().size() < 4)
    {
        state.SkipWithError ("the compiled plug-ins did not load");
        return;
    }

    constexpr int numCurves = 100;
    juce::OwnedArray<ParameterCurve> curves;
    for (int i = 0; i < numCurves; ++i)
    {
        const PluginParamKey key { "curve", 0, i % 2 == 0 ? 2 : 3, 0 };
        auto* curve = curves.add (new ParameterCurve (key, 0.5f, 1, {}, nullptr));
        for (int p = 1; p < 9; ++p)
            curve->getCurve().addPoint (p * 2.0, (p % 3) / 2.0);
        setup.player->addParameterCurve (curve);
    }
    if (setup.player->getNumAutomatedParameters() != numCurves)
    {
        state.SkipWithError ("the curves were not bound");
        return;
    }

    double t = 0.0;
    for (auto _ : state)
    {
        setup.player->applyAutomation (t);
        t += 512.0 / 48000.0;
        if (t > 20.0)
            t = 0.0;
    }
    state.counters["per_parameter"] = benchmark::Counter ((double) numCurves,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    for (auto* curve : curves)
        setup.player->removeParameterCurve (curve);
}
} // namespace

BENCHMARK (automationPass)->Unit (benchmark::kMicrosecond);

SONDREL_BENCHMARK_MAIN()
