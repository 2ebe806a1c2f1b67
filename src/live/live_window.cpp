#include "live/live_window.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "live/live_category.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/list_proxy.h"
#include "toolkit/list_status.h"
#include "toolkit/main_window_seam.h"
#include "toolkit/report_list.h"

namespace lumaru {
namespace {

// Rows go from the bottom of the stack up: the background label spans the whole window under
// everything, and the caption strip lies under the buttons it touches. Tab goes as a reader does:
// the left column of categories, the rooms, the right column, the room number.
constexpr ControlSpec kLiveWindowLayout[] = {
    {"标签1", ControlKind::Label, nullptr, 0, -80, 448, 480, "", Says("背景")},
    {"透明标签1", ControlKind::TransparentLabel, nullptr, 0, 0, 264, 24, "透明标签"},
    {"按钮1", ControlKind::Button, nullptr, 8, 16, 56, 32, "YY首页"},
    {"按钮5", ControlKind::Button, nullptr, 8, 56, 56, 32, "潮音乐"},
    {"按钮2", ControlKind::Button, nullptr, 8, 96, 56, 32, "好声音"},
    {"按钮3", ControlKind::Button, nullptr, 8, 136, 56, 32, "脱口秀"},
    {"按钮4", ControlKind::Button, nullptr, 8, 176, 56, 32, "热舞"},
    {"按钮6", ControlKind::Button, nullptr, 8, 216, 56, 32, "潮人"},
    {"按钮7", ControlKind::Button, nullptr, 8, 256, 56, 32, "体育"},
    {"按钮8", ControlKind::Button, nullptr, 8, 296, 56, 32, "明星"},
    {"超级列表框1", ControlKind::ReportList, nullptr, 72, 24, 264, 296, "", Says("房间")},
    {"按钮9", ControlKind::Button, nullptr, 352, 16, 56, 32, "酷玩"},
    {"按钮10", ControlKind::Button, nullptr, 352, 56, 56, 32, "LOL"},
    {"按钮11", ControlKind::Button, nullptr, 352, 96, 56, 32, "DNF"},
    {"按钮12", ControlKind::Button, nullptr, 352, 136, 56, 32, "CF"},
    {"按钮13", ControlKind::Button, nullptr, 352, 176, 56, 32, "DATA"},
    {"按钮14", ControlKind::Button, nullptr, 352, 216, 56, 32, "炉石"},
    {"按钮15", ControlKind::Button, nullptr, 352, 256, 56, 32, "手游"},
    {"按钮16", ControlKind::Button, nullptr, 352, 296, 56, 32, "其他"},
    {"按钮18", ControlKind::Button, nullptr, 8, 344, 72, 40, "输入放假号"},
    {"编辑框1", ControlKind::EditBox, nullptr, 96, 344, 216, 40, "", Says("房间号")},
    {"按钮17", ControlKind::Button, nullptr, 328, 344, 72, 40, "播放"},
};

constexpr ListColumn kRoomColumns[] = {{"序号", 40}, {"房间名", 120}, {"房间ID", 100}};

const QIcon& LiveTrayIcon() {
    static const QIcon icon(QStringLiteral(":/assets/live.ico"));
    return icon;
}

void SendMainBrowserToRoom(const QString& room) {
    SendMainBrowserTo(FromGbk(RoomPlayerAddress(ToGbk(room))));
}

}  // namespace

LiveWindow::LiveWindow() {
    setWindowTitle(QStringLiteral("LumaruVIP歪歪直播"));
    setWindowIcon(LiveTrayIcon());
    BuildLayout(this, kLiveWindowLayout);
    SetOuterGeometry(50, 50, 424, 447);

    rooms_ = Control<QTreeWidget>(this, "超级列表框1");
    SetListColumns(rooms_, kRoomColumns);
    // Rows or the empty area below them: a double-click anywhere in the list plays the
    // selected room.
    OnListActivated(rooms_, [this] { PlaySelectedRoom(); });

    for (const LiveCategory& category : LiveCategoryTable) {
        connect(Control<QPushButton>(this, category.button), &QPushButton::clicked, this,
                [this, path = category.path] { ShowCategory(path); });
    }
    connect(Control<QPushButton>(this, "按钮17"), &QPushButton::clicked, this,
            &LiveWindow::PlayTypedRoom);

    trayMenu_ = new QMenu(QStringLiteral("菜单1"), this);
    trayMenu_->setObjectName(QStringLiteral("菜单1"));
    connect(trayMenu_->addAction(QStringLiteral("打开")), &QAction::triggered, this,
            [this] { show(); });
    connect(trayMenu_->addAction(QStringLiteral("关闭")), &QAction::triggered, this,
            [this] { DestroyWindow(this); });
}

LiveWindow::~LiveWindow() = default;

void LiveWindow::ShowCategory(std::string_view path) {
    const QString reading = QStringLiteral("正在读取…");
    // The older run stops, and is waited for, before the list is cleared: two runs' rows never
    // share the list.
    worker_.reset();
    rooms_->clear();
    ShowListStatus(rooms_, reading);
    // Once more in the list's queue, behind anything the stopped run issued that has not been
    // carried out yet (a row it was still waiting for, its last status).
    ListProxy list(rooms_);
    list.DeleteAllRows();
    list.ShowStatus(ToGbk(reading));
    RestartWorker(worker_, [list, path = std::string(path)](std::stop_token stop) mutable {
        ScrapeLiveCategory(path, list, stop);
    });
}

void LiveWindow::PlaySelectedRoom() {
    // No selection reads as an empty room number, like an empty cell.
    SendMainBrowserToRoom(SelectedRowText(rooms_, kRoomIdColumn));
}

void LiveWindow::PlayTypedRoom() {
    SendMainBrowserToRoom(Control<QLineEdit>(this, "编辑框1")->text());
}

void LiveWindow::PositionChanged() {
    if (ReadPositionState() == kPositionMinimised) {
        HideIntoTray(LiveTrayIcon(), QStringLiteral("LumaruVIP"));
    }
}

void LiveWindow::TrayEvent(int code) {
    switch (code) {
        case kTrayLeftRelease:
            show();
            WritePositionState(kPositionRestoreCentred);
            SetTrayIcon(LiveTrayIcon(), QStringLiteral("Lumaruyy直播"));
            break;
        case kTrayContextMenu:
            PopUpTrayMenu(trayMenu_);
            break;
        default:
            break;
    }
}

void LiveWindow::AboutToBeDestroyed() {
    worker_.reset();
    SetMainWindowVisible(true);
}

}  // namespace lumaru
