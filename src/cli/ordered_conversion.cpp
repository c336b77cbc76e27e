#include "cli/ordered_conversion.h"


#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

void convertInOrder(const std::vector<std::string>& paths, unsigned jobs, TrackerUrls trackers,
                    const std::function<void(std::size_t, Conversion&)>& consume) {
    const std::size_t count = paths.size();
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Conversion result = readTorrentFacts(paths[i], trackers);
            consume(i, result);
        }
        return;
    }

    // Workers take the next index while it lies within `window` of the one consumed next, so a
    // slow file never lets finished results pile up without bound.
    const std::size_t window = 32 * static_cast<std::size_t>(jobs);
    std::vector<std::optional<Conversion>> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t nextToTake = 0;
    std::size_t nextToConsume = 0;

    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return nextToTake >= count || nextToTake < nextToConsume + window; });
            if (nextToTake >= count) return;
            const std::size_t index = nextToTake++;
            lock.unlock();
            Conversion result = readTorrentFacts(paths[index], trackers);
            lock.lock();
            slots[index % window] = std::move(result);
            changed.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);

    while (nextToConsume < count) {
        std::optional<Conversion> result;
        {
            std::unique_lock lock(mutex);
            auto& slot = slots[nextToConsume % window];
            changed.wait(lock, [&] { return slot.has_value(); });
            result = std::move(slot);
            slot.reset();
        }
        consume(nextToConsume, *result);
        {
            std::lock_guard lock(mutex);
            ++nextToConsume;
        }
        changed.notify_all();
    }
}
