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
                                     const ThreadStarter& startThread, std::size_t keptLimit)
    : trackers_(trackers), consume_(std::move(consume)), slots_(slotCount(jobs, window)), keptLimit_(keptLimit) {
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
    resultsConsumed_.notify_all();
    lock.unlock();
    workers_.clear();  // joins them
}

// Only the facts the command line prints: no dates or file paths to build. The results are set in
// their slots, which needs no memory, so that a run without room for its requests still gives each
// of its inputs a result: out of memory.
std::size_t OrderedConversion::convertRun(std::size_t first, std::size_t count) {
    const auto slot = [this, first](std::size_t i) -> Slot& { return slots_[(first + i) % slots_.size()]; };
    std::size_t done = 0;
    try {
        std::vector<FactsRequest> requests;
        for (std::size_t i = 0; i < count; ++i) {
            const ConversionInput& input = slot(i).input;
            if (input.failure.empty()) requests.push_back({input.location, input.kinds});
        }
        std::vector<Conversion> facts = readManyTorrentFacts(requests, trackers_, keptLimit_);
        auto next = facts.begin();
        for (; done < count; ++done) {
            if (!slot(done).input.failure.empty())
                slot(done).result.emplace(failure(LoadError::cannotOpen));
            else if (next != facts.end())
                slot(done).result.emplace(std::move(*next++));
            else
                break;
        }
    } catch (const std::bad_alloc&) {
        for (; done < count; ++done) slot(done).result.emplace(failure(LoadError::outOfMemory));
    }
    return done;
}

std::size_t OrderedConversion::runLength(std::size_t first, std::size_t count) const {
    const std::size_t most = std::min(kRunLength, count);
    for (std::size_t i = 1; i < most; ++i)
        if (slots_[(first + i) % slots_.size()].input.mayWait) return i;
    return most;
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
    const bool mayWait = input.mayWait;
    slots_[added_ % slots_.size()].input = std::move(input);
    ++added_;
    // A run is ready when it is full, or when it has to end before this input.
    if (added_ - taken_ == kRunLength || (mayWait && added_ - taken_ > 1)) workAdded_.notify_one();
}

// The results converted are kept in their slots until handed over, so that when the consumer
// throws, the next call goes on with them rather than reading their inputs again (a pipe can be
// read only once).
void OrderedConversion::convertAndConsumeInline() {
    while (consumed_ < added_) {
        Slot& slot = slots_[consumed_ % slots_.size()];
        if (!slot.result) {
            if (idle_) idle_();
            convertRun(consumed_, runLength(consumed_, added_ - consumed_));
        }
        Conversion result = std::move(*slot.result);
        slot.result.reset();
        const ConversionInput input = std::move(slot.input);
        ++consumed_;
        consume_(input, result);
    }
}

void OrderedConversion::handOverAll() {
    if (workers_.empty()) {
        if (added_ > consumed_) convertAndConsumeInline();
        return;
    }
    std::unique_lock lock(mutex_);
    while (consumed_ < added_) consumeNext(lock);
}

void OrderedConversion::finish() {
    handOverAll();
    if (workers_.empty()) return;
    std::unique_lock lock(mutex_);
    closing_ = true;
    workAdded_.notify_all();
    lock.unlock();
    workers_.clear();  // joins them
}

void OrderedConversion::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A whole run, or what there is when the adding thread waits for results or is done.
        workAdded_.wait(lock, [&] {
            return added_ - taken_ >= kRunLength || closing_ || (taken_ < added_ && consumerWaiting_) ||
                   runLength(taken_, added_ - taken_) < added_ - taken_;
        });
        if (taken_ == added_ || dropping_) return;
        // Results that keep much wait for their turn: none are added to them until they have gone.
        // (The results the consumer waits for are in runs already taken.)
        if (keepsTooMuch()) {
            waitForConsumer(lock, [&] { return !keepsTooMuch(); });
            if (dropping_) return;
            continue;
        }
        const std::size_t first = taken_;
        const std::size_t count = runLength(taken_, added_ - taken_);
        taken_ += count;
        // These slots are not touched by anyone else until they are ready and handed over.
        for (std::size_t done = 0; done < count;) {
            lock.unlock();
            const std::size_t converted = convertRun(first + done, count - done);
            lock.lock();
            for (const std::size_t end = done + converted; done < end; ++done) {
                Slot& slot = slots_[(first + done) % slots_.size()];
                slot.kept = *slot.result ? keptBytes(**slot.result) : 0;
                kept_ += slot.kept;
                slot.ready = true;
            }
            resultsReady_.notify_all();
            // Cut short by what its results keep: the rest of the run once they have been handed over.
            if (done < count) {
                const std::size_t published = first + done;
                waitForConsumer(lock, [&] { return consumed_ >= published; });
                if (dropping_) return;
            }
        }
    }
}

void OrderedConversion::waitForConsumer(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready) {
    ++waitingForConsumer_;
    resultsConsumed_.wait(lock, [&] { return dropping_ || ready(); });
    --waitingForConsumer_;
}

void OrderedConversion::consumeNext(std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[consumed_ % slots_.size()];
    if (!slot.ready && idle_) {
        lock.unlock();
        idle_();
        lock.lock();
    }
    if (!slot.ready) {
        consumerWaiting_ = true;
        workAdded_.notify_all();
        resultsReady_.wait(lock, [&] { return slot.ready; });
        consumerWaiting_ = false;
    }
    Conversion result = std::move(*slot.result);
    slot.result.reset();
    slot.ready = false;
    kept_ -= slot.kept;
    const ConversionInput input = std::move(slot.input);
    ++consumed_;
    if (waitingForConsumer_ > 0) resultsConsumed_.notify_all();
    lock.unlock();
    consume_(input, result);
    lock.lock();
}
