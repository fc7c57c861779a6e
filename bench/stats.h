// Order statistics of a run's samples. Medians, because the samples of a benchmark on a shared
// machine have a long upper tail that says nothing about the code.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

// The q-quantile (0 to 1) by linear interpolation between the order statistics; 0 when empty.
inline double quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    const double at = q * static_cast<double>(samples.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, samples.size() - 1);
    const double weight = at - static_cast<double>(below);
    return samples[below] * (1.0 - weight) + samples[above] * weight;
}

inline double median(const std::vector<double>& samples) { return quantile(samples, 0.5); }

// A median with its distribution-free 95 % confidence interval, from the order statistics that
// the sign test gives.
struct MedianEstimate {
    double median, low, high;
};

inline MedianEstimate estimate(std::vector<double> samples) {
    if (samples.empty()) return {0.0, 0.0, 0.0};
    std::sort(samples.begin(), samples.end());
    const double n = static_cast<double>(samples.size());
    const double half_width = 0.98 * std::sqrt(n);
    const auto at = [&](double index) {
        return samples[static_cast<std::size_t>(std::clamp(index, 0.0, n - 1.0))];
    };
    return {median(samples), at(std::floor(n / 2.0 - half_width) - 1.0),
            at(std::ceil(n / 2.0 + half_width))};
}

}  // namespace bench
