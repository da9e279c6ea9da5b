/*
 * Times the model's set-up, two frame builders and the frequency-to-index conversion, each in its
 * own loop; the frame benchmarks set up the parameter model once, outside the timed loop.
 */
#include "model/DataDefine.h"
#include "model/FrameBuilder.h"
#include "model/ValueScale.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_InitParamModel(benchmark::State& state) {
    for (auto _ : state) {
        InitParamModel();
        // Forces the model's writes to count as seen, so the set-up is not optimized away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InitParamModel);

static void BM_BuildItemPacket(benchmark::State& state) {
    InitParamModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildItemPacket(4, 2, 5));
}
BENCHMARK(BM_BuildItemPacket);

static void BM_BuildOutputBlockPacket(benchmark::State& state) {
    InitParamModel();
    const std::string password; // output 3's block carries none
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildBlockPacket(0, 4, 3, 1, 0, password));
}
BENCHMARK(BM_BuildOutputBlockPacket);

static void BM_FreqToTableIndex(benchmark::State& state) {
    double f = 19.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FreqToTableIndex(f));
        // Sweeps upward by 1% a step and wraps to 19 once past 20000, about 700 steps a sweep, so
        // the timing covers the whole range.
        f = f > 20000 ? 19.0 : f * 1.01;
    }
}
BENCHMARK(BM_FreqToTableIndex);
