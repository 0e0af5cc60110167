// A benchmark's budget in its own table row: "budget_us" is the budget for one iteration and
// "of_budget" the measured time per iteration over it (at most 1 is within; shown with an "s"
// suffix, as every inverted rate is).
#pragma once
#include <benchmark/benchmark.h>

inline void Bench_Budget(benchmark::State &state, double budgetUs) {
    state.counters["budget_us"] = budgetUs;
    state.counters["of_budget"] =
        benchmark::Counter(budgetUs * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
