#include "cli/ordered_conversion.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

namespace {

// Inputs converted together: enough to keep every lane of sha1Many busy while the files of a run
// finish at different times.
constexpr std::size_t kRunLength = 32;

}  // namespace

namespace {

std::size_t slotCount(unsigned jobs, std::size_t window) {
    return jobs > 1 ? std::max<std::size_t>(window, 1) : std::clamp<std::size_t>(window, 1, kRunLength);
}

}  // namespace

std::jthread OrderedConversion::startStdThread(std::function<void()> body) { return std::jthread(std::move(body)); }

OrderedConversion::OrderedConversion(unsigned jobs, std::size_t window, TrackerUrls trackers, Consumer consume,
                                     const ThreadStarter& startThread)
    : trackers_(trackers), consume_(std::move(consume)), slots_(slotCount(jobs, window)) {
    if (jobs <= 1) return;
    for (unsigned j = 0; j < jobs; ++j) {
        try {
            workers_.reserve(jobs);
            workers_.push_back(startThread([this] { work(); }));
        } catch (const std::system_error& error) {
            shortfall_ = Shortfall{j, error.code().value()};
            break;
        } catch (const std::bad_alloc&) {
            shortfall_ = Shortfall{j, ENOMEM};
            break;
        }
    }
    // Without workers the adding thread converts each run itself, as with one job.
    if (workers_.empty()) slots_.resize(slotCount(1, window));
}

OrderedConversion::~OrderedConversion() {
    if (workers_.empty()) return;
    std::unique_lock lock(mutex_);
    dropping_ = true;
    closing_ = true;
    workAdded_.notify_all();
    lock.unlock();
    workers_.clear();  // joins them
}

// Only the facts the command line prints: no dates or file paths to build. Without room for the
// run's results, each of its inputs fails as out of memory.
std::vector<Conversion> OrderedConversion::convertRun(std::size_t first, std::size_t count) const {
    std::vector<Conversion> results;
    try {
        std::vector<FactsRequest> requests;
        for (std::size_t i = first; i < first + count; ++i) {
            const ConversionInput& input = slots_[i % slots_.size()].input;
            if (input.failure.empty()) requests.push_back({input.location, input.kinds});
        }
        std::vector<Conversion> facts = readManyTorrentFacts(requests, trackers_);
        results.reserve(count);
        auto next = facts.begin();
        for (std::size_t i = first; i < first + count; ++i) {
            if (slots_[i % slots_.size()].input.failure.empty())
                results.push_back(std::move(*next++));
            else
                results.emplace_back(failure(LoadError::cannotOpen));
        }
    } catch (const std::bad_alloc&) {
        results.clear();
        results.resize(count, failure(LoadError::outOfMemory));
    }
    return results;
}

void OrderedConversion::add(ConversionInput input) {
    if (workers_.empty()) {
        // A full window is converted before the input is taken: one that throws leaves it out.
        if (added_ - consumed_ == slots_.size()) convertAndConsumeInline();
        slots_[added_++ % slots_.size()].input = std::move(input);
        return;
    }
    std::unique_lock lock(mutex_);
    while (added_ - consumed_ >= slots_.size()) consumeNext(lock);
    slots_[added_ % slots_.size()].input = std::move(input);
    ++added_;
    if (added_ - taken_ == kRunLength) workAdded_.notify_one();
}

void OrderedConversion::convertAndConsumeInline() {
    std::vector<Conversion> results = convertRun(consumed_, added_ - consumed_);
    for (Conversion& result : results) {
        const ConversionInput input = std::move(slots_[consumed_++ % slots_.size()].input);
        consume_(input, result);
    }
}

void OrderedConversion::finish() {
    if (workers_.empty()) {
        if (added_ > consumed_) convertAndConsumeInline();
        return;
    }
    std::unique_lock lock(mutex_);
    while (consumed_ < added_) consumeNext(lock);
    closing_ = true;
    workAdded_.notify_all();
    lock.unlock();
    workers_.clear();  // joins them
}

void OrderedConversion::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A whole run, or what there is when the adding thread waits for results or is done.
        workAdded_.wait(
            lock, [&] { return added_ - taken_ >= kRunLength || closing_ || (taken_ < added_ && consumerWaiting_); });
        if (taken_ == added_ || dropping_) return;
        const std::size_t first = taken_;
        const std::size_t count = std::min(kRunLength, added_ - taken_);
        taken_ += count;
        // These slots are not touched by anyone else until their results are there and handed over.
        lock.unlock();
        std::vector<Conversion> results = convertRun(first, count);
        lock.lock();
        for (std::size_t i = 0; i < count; ++i) slots_[(first + i) % slots_.size()].result = std::move(results[i]);
        resultsReady_.notify_all();
    }
}

void OrderedConversion::consumeNext(std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[consumed_ % slots_.size()];
    if (!slot.result) {
        consumerWaiting_ = true;
        workAdded_.notify_all();
        resultsReady_.wait(lock, [&] { return slot.result.has_value(); });
        consumerWaiting_ = false;
    }
    Conversion result = std::move(*slot.result);
    slot.result.reset();
    const ConversionInput input = std::move(slot.input);
    ++consumed_;
    lock.unlock();
    consume_(input, result);
    lock.lock();
}
