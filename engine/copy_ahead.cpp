/*
 * Copies queued files on pool threads and hands the results back strictly in queue order. Each
 * slot moves from Waiting to Copying to Done under lock_, and changed_ is notified after each
 * change. Queue appends a slot, a pool thread claims the oldest Waiting slot and copies it with
 * the lock released, and TakeNext waits until the front slot is Done, then pops it.
 */
#include "engine/copy_ahead.h"

#include "platform/path.h"

namespace engine {

CopyOutcome CopyWholeFile(const FileCopyJob& job, const ChunkCallback& onChunk, CopyBuffer& buffer) {
    const CopyOutcome copied =
        CopyFileData(job.source, job.alternativeSource, job.destination, onChunk, buffer, job.rules);
    // Only a file this copy created is removed, so a failed copy never deletes a destination it
    // was not allowed to replace.
    if (!copied.ok && copied.created) DeleteFileW(platform::ExtendedLengthPath(job.destination).c_str());
    return copied;
}

CopyAhead::~CopyAhead() {
    {
        const std::lock_guard guard{lock_};
        stopping_ = true;
    }
    changed_.NotifyAll();
    threads_.clear();  // each waits for its thread to end
    // Slots that are Done and ok after the threads have ended were never taken, so their files are
    // removed; a copy cut short reports not ok, so its slot is skipped.
    for (const Slot& slot : slots_)
        if (slot.state == State::Done && slot.result.outcome.ok)
            DeleteFileW(platform::ExtendedLengthPath(slot.job.destination).c_str());
}

void CopyAhead::Queue(FileCopyJob job) {
    // This runs again on every Queue while no thread is running; if none starts, TakeNext copies
    // on the caller's thread.
    if (threads_.empty()) StartThreads();
    {
        const std::lock_guard guard{lock_};
        slots_.push_back(Slot{std::move(job)});
    }
    changed_.NotifyAll();
}

FileCopyResult CopyAhead::TakeNext() {
    std::unique_lock guard{lock_};
    if (threads_.empty()) {  // no thread could start: the caller copies
        Slot& slot = slots_.front();
        guard.unlock();
        slot.result = Copy(slot.job, callerBuffer_);
        guard.lock();
        slot.state = State::Done;
    }
    changed_.Wait(guard, [this] { return slots_.front().state == State::Done; });
    FileCopyResult result = slots_.front().result;
    slots_.pop_front();
    return result;
}

void CopyAhead::StartThreads() {
    for (unsigned i = 0; i < threadCount_; ++i) {
        auto thread = std::make_unique<platform::WorkerThread>([this] { WorkLoop(); });
        if (thread->Start()) threads_.push_back(std::move(thread));
    }
}

FileCopyResult CopyAhead::Copy(const FileCopyJob& job, CopyBuffer& buffer) const {
    FileCopyResult result;
    result.destination = job.destination;
    const ChunkCallback onChunk = [&](uint64_t) {
        ++result.chunks;
        // Returning false cancels the copy at this chunk, either because the destructor is
        // stopping or because the owner's question asks to stop.
        return !stopping_.load() && !(stopAsked_ && stopAsked_());
    };
    result.outcome = CopyWholeFile(job, onChunk, buffer);
    return result;
}

CopyAhead::Slot* CopyAhead::NextWaiting() {
    for (Slot& slot : slots_)
        if (slot.state == State::Waiting) return &slot;
    return nullptr;
}

FileCopyResult CopyAhead::CopyOnPoolThread(const FileCopyJob& job, std::unique_ptr<CopyBuffer>& buffer) const {
    try {
        if (!buffer) buffer = std::make_unique<CopyBuffer>();
        return Copy(job, *buffer);
    } catch (...) {
        FileCopyResult failed;
        failed.destination = job.destination;
        failed.outcome.reason = FailureReason::ReadError;
        failed.outcome.error = ERROR_NOT_ENOUGH_MEMORY;
        DeleteFileW(platform::ExtendedLengthPath(job.destination).c_str());
        return failed;
    }
}

void CopyAhead::WorkLoop() {
    std::unique_ptr<CopyBuffer> buffer;
    std::unique_lock guard{lock_};
    for (;;) {
        Slot* slot = nullptr;
        // The predicate stores the claimed slot as a side effect. The pointer stays valid because
        // the deque only grows at the back, and TakeNext pops the front only once it is Done.
        changed_.Wait(guard, [&] { return stopping_ || (slot = NextWaiting()) != nullptr; });
        if (stopping_) return;
        slot->state = State::Copying;
        guard.unlock();

        FileCopyResult result = CopyOnPoolThread(slot->job, buffer);
        guard.lock();
        slot->result = result;
        slot->state = State::Done;
        changed_.NotifyAll();
    }
}

}  // namespace engine
