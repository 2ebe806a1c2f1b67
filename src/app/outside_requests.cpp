#include "app/outside_requests.h"

#include <vector>

#include "app/main_window.h"
#include "toolkit/window_registry.h"

namespace lumaru {
namespace {

struct Requests {
    bool ready = false;
    std::vector<InstanceRequest> waiting;
};

Requests& Outside() {
    static Requests requests;
    return requests;
}

void CarryOut(const InstanceRequest& request) {
    // The program may be ending, its main window gone: nothing to bring back or play in.
    MainWindow* main = FindWindow<MainWindow>();
    if (!main) {
        return;
    }
    if (request.address.isEmpty()) {
        main->BringToFront();
    } else {
        main->PlayAddress(request.address);
    }
}

}  // namespace

void TakeOutsideRequest(const InstanceRequest& request) {
    if (Outside().ready) {
        CarryOut(request);
    } else {
        Outside().waiting.push_back(request);
    }
}

void TakeRequestsOf(SingleInstance* instance) {
    QObject::connect(instance, &SingleInstance::Activated, instance,
                     [] { TakeOutsideRequest({}); });
    QObject::connect(instance, &SingleInstance::Opened, instance,
                     [](const QString& address) { TakeOutsideRequest({address}); });
}

void StartUpFinished() {
    Outside().ready = true;
    for (const InstanceRequest& request : std::exchange(Outside().waiting, {})) {
        CarryOut(request);
    }
}

void ResetOutsideRequests() {
    Outside() = {};
}

}  // namespace lumaru
