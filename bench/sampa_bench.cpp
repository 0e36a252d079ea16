// Calls per second of one full sun-and-moon calculation on one core.

#include "selenar/sampa/sampa.h"

#include <benchmark/benchmark.h>

namespace {

zm::sampa_data moonLoopRecord(int32_t function) {
    // The inputs the moon companion uses for each calculation.
    zm::sampa_data d;
    d.spa.year = 2024;
    d.spa.month = 3;
    d.spa.day = 14;
    d.spa.hour = 18;
    d.spa.delta_t = 66.4;
    d.spa.longitude = -105.1786;
    d.spa.latitude = 39.742476;
    d.spa.elevation = 200;
    d.spa.pressure = 1000;
    d.spa.temperature = 11;
    d.spa.atmos_refract = 0.5667;
    d.function = function;
    d.bird_ozone = 0.3;
    d.bird_pwv = 1.5;
    d.bird_aod = 0.07637;
    d.bird_ba = 0.85;
    d.bird_albedo = 0.2;
    return d;
}

void runSampa(benchmark::State& state, int32_t function) {
    zm::sampa_data d = moonLoopRecord(function);
    int step = 0;
    for (auto _ : state) {
        // A new instant each call, so nothing can be carried over from the last one.
        d.spa.minute = step % 60;
        d.spa.second = (step / 60) % 60;
        ++step;
        benchmark::DoNotOptimize(zm::sampa_calculate(&d));
        benchmark::DoNotOptimize(d.mpa.alpha_prime);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SampaCalculate(benchmark::State& state) { runSampa(state, zm::SAMPA_NO_IRR); }
void BM_SampaCalculateWithIrradiance(benchmark::State& state) { runSampa(state, zm::SAMPA_ALL); }

void BM_SpaAllWithRiseTransitSet(benchmark::State& state) {
    zm::spa_data s = moonLoopRecord(zm::SAMPA_NO_IRR).spa;
    s.function = zm::SPA_ALL;
    int step = 0;
    for (auto _ : state) {
        s.minute = step++ % 60;
        benchmark::DoNotOptimize(zm::spa_calculate(&s));
        benchmark::DoNotOptimize(s.sunset);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SampaCalculate);
BENCHMARK(BM_SampaCalculateWithIrradiance);
BENCHMARK(BM_SpaAllWithRiseTransitSet);

BENCHMARK_MAIN();
