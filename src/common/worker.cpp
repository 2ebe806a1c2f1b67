#include "common/worker.h"

#include <utility>

namespace lumaru {

Worker::Worker(Routine routine)
    : thread_([routine = std::move(routine)](std::stop_token stop) { routine(stop); }) {}

void RestartWorker(std::unique_ptr<Worker>& slot, Worker::Routine routine) {
    slot.reset();
    slot = std::make_unique<Worker>(std::move(routine));
}

}  // namespace lumaru
