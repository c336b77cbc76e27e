#include "cli/ordered_conversion.h"

#include <algorithm>

// Only the facts the command line prints: no dates or file paths to build.
Conversion OrderedConversion::convert(const ConversionInput& input) const {
    if (!input.failure.empty()) return failure(LoadError::cannotOpen);
    return readTorrentFacts(input.location, input.kinds, trackers_);
}

OrderedConversion::OrderedConversion(unsigned jobs, std::size_t window, TrackerUrls trackers, Consumer consume)
    : trackers_(trackers), consume_(std::move(consume)), slots_(jobs > 1 ? std::max<std::size_t>(window, 1) : 1) {
    if (jobs <= 1) return;
    for (unsigned j = 0; j < jobs; ++j) workers_.emplace_back([this] { work(); });
}

OrderedConversion::~OrderedConversion() { finish(); }

void OrderedConversion::add(ConversionInput input) {
    if (workers_.empty()) {
        Conversion result = convert(input);
        consume_(input, result);
        return;
    }
    std::unique_lock lock(mutex_);
    while (added_ - consumed_ >= slots_.size()) consumeNext(lock);
    slots_[added_ % slots_.size()].input = std::move(input);
    ++added_;
    changed_.notify_all();
}

void OrderedConversion::finish() {
    if (workers_.empty()) return;
    std::unique_lock lock(mutex_);
    while (consumed_ < added_) consumeNext(lock);
    closing_ = true;
    changed_.notify_all();
    lock.unlock();
    workers_.clear();  // joins them
}

void OrderedConversion::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return taken_ < added_ || closing_; });
        if (taken_ == added_) return;
        Slot& slot = slots_[taken_++ % slots_.size()];
        // The slot is not touched by anyone else until its result is there and handed over.
        lock.unlock();
        Conversion result = convert(slot.input);
        lock.lock();
        slot.result = std::move(result);
        changed_.notify_all();
    }
}

void OrderedConversion::consumeNext(std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[consumed_ % slots_.size()];
    changed_.wait(lock, [&] { return slot.result.has_value(); });
    Conversion result = std::move(*slot.result);
    slot.result.reset();
    ConversionInput input = std::move(slot.input);
    lock.unlock();
    consume_(input, result);
    lock.lock();
    ++consumed_;
    changed_.notify_all();
}
