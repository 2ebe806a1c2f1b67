#pragma once

#include <memory>
#include <string_view>

#include "common/worker.h"
#include "toolkit/window.h"

class QMenu;
class QTreeWidget;

namespace lumaru {

// The directory of live rooms. It opens beside the main window and follows it when it moves.
// Sixteen category buttons fill its room list from the live site; a double-click on a room, or
// a room number typed beside "播放", plays that room in the main browser. Minimised, it hides in
// a tray icon of its own.
class LiveWindow final : public ToolkitWindow {
    Q_OBJECT

public:
    LiveWindow();
    ~LiveWindow() override;
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    void AboutToBeDestroyed() override;
    void PositionChanged() override;
    void TrayEvent(int code) override;

protected:
private:
    void ShowCategory(std::string_view path);
    void PlaySelectedRoom();
    void PlayTypedRoom();

    QTreeWidget* rooms_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    // The run filling the room list; a new category stops it first, and so does closing.
    std::unique_ptr<Worker> worker_;
};

}  // namespace lumaru
